#pragma once

#include <QObject>

namespace kolvex {

// Says when the system reports the network back (QNetworkInformation, where a backend loads:
// NetworkManager or GLib on Linux), so live queries waiting out a back-off reconnect at once
// instead. One per process; without a backend it never fires by itself.
class NetworkReturn : public QObject {
    Q_OBJECT
public:
    // Created on first use, a child of the application.
    static NetworkReturn *instance();

    // The network is back: everyone listening retries now. Called by the system's report, and
    // by whatever else knows (a test).
    void announce();

signals:
    void returned();

private:
    explicit NetworkReturn(QObject *parent);
    bool m_wasOnline = true;
};

}  // namespace kolvex
