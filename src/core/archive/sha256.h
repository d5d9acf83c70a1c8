#pragma once

#include <QByteArray>

#include <memory>

class QIODevice;

namespace kolvex {

// SHA-256 through the system's libcrypto: archives are hashed twice over (every block, then the
// whole file), and Qt's own implementation runs at a tenth of its speed.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    void add(const char *data, qsizetype size);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    // Reads the device to its end; false on a read error.
    bool add(QIODevice &device);
    QByteArray result();  // 32 bytes

    static QByteArray hash(const QByteArray &data);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

}  // namespace kolvex
