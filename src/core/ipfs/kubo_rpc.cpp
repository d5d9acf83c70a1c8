#include "ipfs/kubo_rpc.h"

#include <QHostAddress>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <QCoroNetworkReply>
#include <QCoroTimer>

#include <memory>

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

QCoro::Task<RpcResponse> rpcPost(QNetworkAccessManager &nam, QNetworkRequest request, RpcLimits limits,
                                 QByteArray body, QHttpMultiPart *multipart)
{
    if (!multipart && !request.header(QNetworkRequest::ContentTypeHeader).isValid())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));

    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    nam.setProxy(QNetworkProxy::NoProxy);  // the daemon is on loopback

    // One timer walks through the phases: connect, headers, then body silence.
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QString phase = QStringLiteral("connecting");
    std::unique_ptr<QNetworkReply> reply(multipart ? nam.post(request, multipart) : nam.post(request, body));
    if (multipart)
        multipart->setParent(reply.get());
    const auto bodyIdle = limits.bodyIdle.value_or(limits.headers);

    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &timer, [&] {
        phase = QStringLiteral("waiting for the response headers");
        timer.start(limits.headers);
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &timer, [&] {
        phase = QStringLiteral("receiving the response body");
        timer.start(bodyIdle);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &timer, [&] {
        if (phase != QStringLiteral("waiting for the response headers"))
            timer.start(bodyIdle);
    });
    timer.start(limits.connect);

    co_await reply.get();
    timer.stop();
    // Continue outside the reply's own finished signal: the reply and its manager may go next.
    co_await QCoro::sleepFor(std::chrono::milliseconds{0});

    RpcResponse response;
    if (timedOut) {
        response.error = QStringLiteral("timed out while %1").arg(phase);
        co_return response;
    }
    const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        response.error = reply->errorString();
        co_return response;
    }
    // An HTTP error status still carries a full answer; only transport failures count as errors.
    const auto error = reply->error();
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) {
        response.error = reply->errorString();
        co_return response;
    }
    response.ok = true;
    response.status = status.toInt();
    response.body = reply->readAll();
    co_return response;
}

}  // namespace kolvex
