#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace kolvex::test {

// A real file system that fills up: a tmpfs of a few hundred KiB mounted on a temporary folder.
// Mounting needs root (CI runs as root); elsewhere mounted() is false and skipReason() says why.
// Unmounted (lazily, so an open file cannot keep it) when the object goes.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 512 * 1024)
    {
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray where = QFile::encodeName(m_dir.path());
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            m_reason = QStringLiteral("cannot mount a small tmpfs here (%1): needs root").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Writes a filler file until the file system refuses with "no space left"; true when it did.
    bool fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray page(4096, 'x');
        for (int i = 0; i < 1 << 20; ++i) {
            const qint64 written = filler.write(page);
            if (written <= 0)
                return filler.error() == QFileDevice::ResourceError;
        }
        return false;
    }
    // Gives the filler's space back.
    bool free() { return QFile::remove(filePath(QStringLiteral(".filler"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

}  // namespace kolvex::test
