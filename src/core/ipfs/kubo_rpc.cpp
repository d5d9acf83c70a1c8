#include "ipfs/kubo_rpc.h"

#include <QHostAddress>

namespace kolvex {

QUrl kuboApiUrl(const QString &host, quint16 port, const QString &endpoint, const QUrlQuery &query)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/api/v0/") + endpoint);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QString tcpMultiaddr(const QString &host, quint16 port)
{
    const bool v6 = QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
    return QStringLiteral("/%1/%2/tcp/%3").arg(v6 ? QStringLiteral("ip6") : QStringLiteral("ip4"), host).arg(port);
}

}  // namespace kolvex
