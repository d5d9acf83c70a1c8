#include "firebase/firestore/network_return.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QPointer>

#include "util/logging.h"

namespace kolvex {

NetworkReturn *NetworkReturn::instance()
{
    static QPointer<NetworkReturn> self;  // gone with the application that owned it
    if (!self)
        self = new NetworkReturn(QCoreApplication::instance());
    return self;
}

NetworkReturn::NetworkReturn(QObject *parent) : QObject(parent)
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
        qCInfo(lcFirestore) << "no network information backend: a returning network is noticed by the retries alone";
        return;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    const auto online = [](QNetworkInformation::Reachability r) {
        // Unknown counts as online: a backend that cannot tell must not hold the retries back.
        return r == QNetworkInformation::Reachability::Online || r == QNetworkInformation::Reachability::Unknown;
    };
    m_wasOnline = online(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this, online](QNetworkInformation::Reachability r) {
        const bool now = online(r);
        const bool back = now && !m_wasOnline;
        m_wasOnline = now;
        if (back) {
            qCInfo(lcFirestore) << "the system reports the network back: live queries reconnect now";
            announce();
        }
    });
}

void NetworkReturn::announce()
{
    emit returned();
}

}  // namespace kolvex
