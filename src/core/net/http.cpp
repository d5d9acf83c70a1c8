#include "net/http.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadStorage>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

#include "net/loopback_nodelay.h"
#include "net/tls_roots.h"

namespace kolvex::net {
namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The daemon and the local test peers are on loopback: a proxy would only stand in the way.
class LoopbackDirectProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (isLoopbackHost(query.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

bool sendable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// The URL as logged: no user info, no query (an API key travels there).
QString loggedUrl(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

enum class Phase { queued, connecting, awaitingResponse, transferring };

struct Exchange {
    Phase phase = Phase::queued;
    Outcome abortedAs = Outcome::answered;  // answered: not aborted by us
};

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

}  // namespace

QByteArray userAgent()
{
    return QByteArrayLiteral("kolvex-ipfs/" KOLVEX_VERSION);
}

QNetworkAccessManager &networkManager()
{
    // Deleted with the thread (for the main thread: with the application object).
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData()) {
        auto *manager = new QNetworkAccessManager;
        manager->setProxyFactory(new LoopbackDirectProxyFactory);
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        managers.setLocalData(manager);
    }
    return *managers.localData();
}

Request Request::get(QUrl url)
{
    Request request;
    request.url = std::move(url);
    return request;
}

Request Request::post(QUrl url, QByteArray contentType, QByteArray body)
{
    Request request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers.append({QByteArrayLiteral("Content-Type"), std::move(contentType)});
    return request;
}

Request &Request::header(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

Request &Request::withLimits(Limits value)
{
    limits = value;
    return *this;
}

QCoro::Task<Response> send(Request request)
{
    Response response;
    // QNetworkAccessManager also reads file:, qrc: and data: URLs; outside input must never be
    // able to make the app read a local file.
    if (!sendable(request.url)) {
        response.outcome = Outcome::unsupportedUrl;
        response.errorText = QStringLiteral("only http and https URLs are fetched");
        co_return response;
    }

    // First: the default TLS configuration that a new request takes. Only TLS needs the roots of
    // SSL_CERT_FILE, and reading them (with every system root) costs a few hundred ms, so a plain
    // http request (the daemon, the emulators) never waits for it, nor does the first frame.
    if (request.url.scheme() == u"https")
        trustRootsFromEnvironment();
    QNetworkAccessManager &manager = networkManager();
    QNetworkRequest qrequest(request.url);
    qrequest.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : std::as_const(request.headers))
        qrequest.setRawHeader(name, value);

    QElapsedTimer clock;
    clock.start();
    qCDebug(lcHttp).noquote() << request.method << loggedUrl(request.url);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        request.method == "GET" ? manager.get(qrequest) : manager.sendCustomRequest(qrequest, request.method, request.body));
    QNetworkReply *r = reply.get();
    auto exchange = std::make_shared<Exchange>();

    // The timer belongs to the reply: the awaiting coroutine may resume (and end) inside the
    // timer's own signal, so it must not live in this frame.
    auto *timer = new QTimer(r);
    timer->setSingleShot(true);
    const Limits limits = request.limits;
    const qint64 maxBytes = request.maxBodyBytes;
    auto abortAs = [r, exchange](Outcome outcome) {
        if (exchange->abortedAs != Outcome::answered)
            return;
        exchange->abortedAs = outcome;
        r->abort();
    };
    QObject::connect(timer, &QTimer::timeout, r, [exchange, abortAs] {
        switch (exchange->phase) {
        case Phase::queued:
        case Phase::connecting:
            abortAs(Outcome::connectTimeout);
            break;
        case Phase::awaitingResponse:
            abortAs(Outcome::responseTimeout);
            break;
        case Phase::transferring:
            abortAs(Outcome::idleTimeout);
            break;
        }
    });
    if (limits.total.count() > 0) {
        auto *deadline = new QTimer(r);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, r, [abortAs] { abortAs(Outcome::totalTimeout); });
        deadline->start(limits.total);
    }
    auto enter = [timer, exchange](Phase phase, std::chrono::milliseconds limit) {
        exchange->phase = phase;
        timer->start(limit);
    };
    QObject::connect(r, &QNetworkReply::socketStartedConnecting, timer,
                     [enter, limits] { enter(Phase::connecting, limits.connect); });
    QObject::connect(r, &QNetworkReply::uploadProgress, timer, [enter, limits](qint64 sent, qint64) {
        if (sent > 0)
            enter(Phase::transferring, limits.idle);
    });
    QObject::connect(r, &QNetworkReply::requestSent, timer,
                     [enter, limits] { enter(Phase::awaitingResponse, limits.response); });
    QObject::connect(r, &QNetworkReply::metaDataChanged, timer, [r, enter, abortAs, limits, maxBytes] {
        enter(Phase::transferring, limits.idle);
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (maxBytes >= 0 && length.isValid() && length.toLongLong() > maxBytes)
            abortAs(Outcome::tooLarge);
    });
    QObject::connect(r, &QNetworkReply::downloadProgress, timer, [enter, abortAs, limits, maxBytes](qint64 received, qint64) {
        enter(Phase::transferring, limits.idle);
        if (maxBytes >= 0 && received > maxBytes)
            abortAs(Outcome::tooLarge);
    });

    const auto onBody = request.onBody;
    auto streaming = [r] {
        const QVariant code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return code.isValid() && code.toInt() >= 200 && code.toInt() <= 299;
    };
    if (onBody) {
        QObject::connect(r, &QNetworkReply::readyRead, timer, [r, onBody, streaming, abortAs, exchange] {
            if (exchange->abortedAs != Outcome::answered || !streaming())
                return;
            if (!onBody(r->readAll()))
                abortAs(Outcome::stopped);
        });
    }

    co_await r;
    timer->stop();

    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
    response.contentLength = length.isValid() ? length.toLongLong() : -1;
    response.contentType = r->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    response.retryAfter = r->rawHeader("Retry-After");
    if (exchange->abortedAs != Outcome::answered) {
        response.outcome = exchange->abortedAs;
        response.status = status.isValid() ? status.toInt() : 0;
    } else if (!status.isValid() || (r->error() != QNetworkReply::NoError && r->error() < QNetworkReply::ContentAccessDenied)) {
        // No status, or the connection failed after one (reset, closed before the whole body):
        // an HTTP error status on its own still carries a full answer.
        response.outcome = Outcome::transportError;
        response.networkError = int(r->error());
        response.errorText = r->errorString();
    } else {
        response.outcome = Outcome::answered;
        response.status = status.toInt();
        response.reason = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        response.body = r->readAll();
        if (onBody && streaming() && !onBody(std::exchange(response.body, {})))
            response.outcome = Outcome::stopped;
    }
    qCDebug(lcHttp).noquote() << request.method << loggedUrl(request.url) << "->"
                              << (response.answered() ? QString::number(response.status) : response.errorText)
                              << clock.elapsed() << "ms";

    if (request.lowDelay && request.url.port() > 0 && isLoopbackHost(request.url.host()))
        disableNagleOnLoopback(quint16(request.url.port()));
    co_return response;
}

}  // namespace kolvex::net
