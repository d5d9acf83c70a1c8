#pragma once

// Addresses of the daemon's RPC API: endpoint URLs and multiaddr text.

#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace kolvex {

// http://host:port/api/v0/<endpoint>?query, e.g. kuboApiUrl("127.0.0.1", 5001, "swarm/peers").
QUrl kuboApiUrl(const QString &host, quint16 port, const QString &endpoint, const QUrlQuery &query = {});
// "/ip4/127.0.0.1/tcp/5001" (or /ip6/ for an IPv6 literal).
QString tcpMultiaddr(const QString &host, quint16 port);

}  // namespace kolvex
