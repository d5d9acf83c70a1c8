#include "pin_http_client.h"

#include "pinning/failure_text.h"
#include "pinning/loopback_nodelay.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace kolvex {
namespace {

enum class Abort { none, connect, receive };

[[noreturn]] void fail(const QString &kind, const QString &message, const QUrl &url)
{
    throw HttpError(QStringLiteral("HttpException [%1]: %2, uri=%3").arg(kind, message, url.toString()));
}

bool fetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

}  // namespace

MultipartFile multipartFileBody(const QString &fileName, const QByteArray &content)
{
    // 128 random bits: the chance that the boundary occurs in the content is negligible.
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), 4);
    MultipartFile part;
    part.boundary = "kolvex-" + random.toHex();
    part.body.reserve(content.size() + 256);
    part.body += "--" + part.boundary + "\r\n";
    part.body += "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                 contentDispositionFileName(fileName) + "\"\r\n";
    part.body += "Content-Type: application/octet-stream\r\n\r\n";
    part.body += content;
    part.body += "\r\n--" + part.boundary + "--\r\n";
    return part;
}

PinHttpClient::PinHttpClient(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout)
    : m_connectTimeout(connectTimeout), m_receiveTimeout(receiveTimeout)
{
}

QCoro::Task<HttpAnswer> PinHttpClient::get(QUrl url)
{
    return send(QNetworkRequest(url), {}, false);
}

QCoro::Task<HttpAnswer> PinHttpClient::postFile(QUrl url, QString fileName, QByteArray content)
{
    const MultipartFile part = multipartFileBody(fileName, content);
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + part.boundary);
    HttpAnswer answer = co_await send(std::move(request), part.body, true);
    // The connection stays open for the next upload; without Nagle that one is not held back.
    if (url.port() > 0)
        disableNagleOnLoopback(quint16(url.port()));
    co_return answer;
}

void PinHttpClient::postDetached(const QUrl &url)
{
    if (!fetchable(url))
        return;
    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_receiveTimeout.count()));
    QNetworkReply *reply = m_manager.post(request, QByteArray());
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

QCoro::Task<HttpAnswer> PinHttpClient::send(QNetworkRequest request, QByteArray body, bool isPost)
{
    const QUrl url = request.url();
    // QNetworkAccessManager also reads file:, qrc: and data: URLs; a document must never be
    // able to make the app upload a local file.
    if (!fetchable(url))
        fail(QStringLiteral("unsupported URL"), QStringLiteral("only http and https URLs are fetched"), url);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(isPost ? m_manager.post(request, body)
                                                              : m_manager.get(request));
    auto abort = std::make_shared<Abort>(Abort::none);

    // Timers belong to the reply: the awaiting coroutine may resume (and end) inside a timer's
    // own signal, so they must not live in its frame.
    QNetworkReply *r = reply.get();
    auto *connectTimer = new QTimer(r);
    connectTimer->setSingleShot(true);
    auto *receiveTimer = new QTimer(r);
    receiveTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, r, [r, abort] {
        *abort = Abort::connect;
        r->abort();
    });
    QObject::connect(receiveTimer, &QTimer::timeout, r, [r, abort] {
        *abort = Abort::receive;
        r->abort();
    });
    // Any of these means the connection is up and data is moving.
    auto progress = [connectTimer, receiveTimer, limit = m_receiveTimeout] {
        connectTimer->stop();
        receiveTimer->start(limit);
    };
    QObject::connect(r, &QNetworkReply::requestSent, receiveTimer, progress);
    QObject::connect(r, &QNetworkReply::uploadProgress, receiveTimer, [progress](qint64 sent, qint64) {
        if (sent > 0)
            progress();
    });
    QObject::connect(r, &QNetworkReply::metaDataChanged, receiveTimer, progress);
    QObject::connect(r, &QNetworkReply::downloadProgress, receiveTimer, progress);
    connectTimer->start(m_connectTimeout);
    receiveTimer->start(std::max(m_receiveTimeout, m_connectTimeout));

    co_await r;
    connectTimer->stop();
    receiveTimer->stop();

    if (*abort == Abort::connect)
        fail(QStringLiteral("connection timeout"),
             QStringLiteral("no connection within %1 ms").arg(m_connectTimeout.count()), url);
    if (*abort == Abort::receive)
        fail(QStringLiteral("receive timeout"),
             QStringLiteral("no data received for %1 ms").arg(m_receiveTimeout.count()), url);

    const QVariant statusAttribute = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (statusAttribute.isValid() && (status < 200 || status > 299)) {
        const QString reason = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail(QStringLiteral("bad response"),
             reason.isEmpty() ? QStringLiteral("status %1").arg(status)
                              : QStringLiteral("status %1 (%2)").arg(status).arg(reason),
             url);
    }
    if (r->error() != QNetworkReply::NoError)
        fail(QStringLiteral("connection error"), r->errorString(), url);
    co_return HttpAnswer{status, r->readAll()};
}

}  // namespace kolvex
