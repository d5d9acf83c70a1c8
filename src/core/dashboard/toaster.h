#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace kolvex {

// The one toast of the dashboard: a message, whether it reports a success, and whether it shows.
// An auto-dismissed toast hides after the duration; a newer toast replaces it and its time.
class Toaster : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool success READ success NOTIFY changed)

public:
    explicit Toaster(std::chrono::milliseconds duration, QObject *parent = nullptr);

    bool visible() const { return m_visible; }
    QString message() const { return m_message; }
    bool success() const { return m_success; }

    void show(const QString &message, bool success, bool autoDismiss = false);

signals:
    void changed();

private:
    void clear();

    bool m_visible = false;
    bool m_success = false;
    QString m_message;
    QTimer m_timer;
};

}  // namespace kolvex
