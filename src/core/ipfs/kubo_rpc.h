#pragma once

// HTTP helpers for the daemon's RPC API: endpoint URLs, multiaddr text, and a POST with separate
// limits on connecting and on receiving the response headers.

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QHttpMultiPart;

namespace kolvex {

// http://host:port/api/v0/<endpoint>?query, e.g. kuboApiUrl("127.0.0.1", 5001, "swarm/peers").
QUrl kuboApiUrl(const QString &host, quint16 port, const QString &endpoint, const QUrlQuery &query = {});
// "/ip4/127.0.0.1/tcp/5001" (or /ip6/ for an IPv6 literal).
QString tcpMultiaddr(const QString &host, quint16 port);

struct RpcLimits {
    std::chrono::milliseconds connect;        // until the request is sent
    std::chrono::milliseconds headers;        // from sending until the response headers arrive
    // Longest silence while the body arrives; nullopt: the headers limit.
    std::optional<std::chrono::milliseconds> bodyIdle = std::nullopt;
};

struct RpcResponse {
    bool ok = false;      // an HTTP answer was received in full (any status)
    int status = 0;
    QByteArray body;
    QString error;        // why no answer was received ("" when ok)
};

// POSTs body (or a multipart form, which the call takes over) and reads the whole answer.
// Never throws; a time-out or transport failure comes back with ok == false.
QCoro::Task<RpcResponse> rpcPost(QNetworkAccessManager &nam, QNetworkRequest request, RpcLimits limits,
                                 QByteArray body = {}, QHttpMultiPart *multipart = nullptr);

}  // namespace kolvex
