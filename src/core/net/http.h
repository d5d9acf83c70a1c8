#pragma once

// The one HTTP layer of the app. Every outgoing request (daemon RPC, CDN downloads, the platform
// API, Firebase Auth, the Google token exchange) goes through send(): one network access manager
// per thread, one User-Agent, one set of time limits, one place that logs and cleans up replies.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <utility>

#include "util/logging.h"

class QNetworkAccessManager;

namespace kolvex::net {

// "kolvex-ipfs/{version}". A real daemon refuses POSTs from a User-Agent that starts with
// "Mozilla" (Qt's default) to keep browsers off its RPC, and reads "/kubo/" or "/go-ipfs/"
// in one as a client version it must match, so the text contains neither.
QByteArray userAgent();

// This thread's manager: kept-alive connections are shared by every caller on the thread.
// Loopback hosts are reached directly; other hosts follow the system's proxy settings.
QNetworkAccessManager &networkManager();

struct Limits {
    // From the moment the socket starts connecting (not while the request waits in the queue
    // for one of the host's connections) until the request is on the wire.
    std::chrono::milliseconds connect{std::chrono::seconds(10)};
    // From the request being sent until the response headers arrive.
    std::chrono::milliseconds response{std::chrono::seconds(30)};
    // Longest silence while the body goes out or comes in.
    std::chrono::milliseconds idle{std::chrono::seconds(30)};
    // The whole exchange, however steadily data flows (a node streaming progress while it looks
    // for a CID); zero: none.
    std::chrono::milliseconds total{0};
};

struct Request {
    QByteArray method = "GET";  // GET or POST
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Limits limits;
    // A body longer than this is not read (Outcome::tooLarge); negative: no limit.
    qint64 maxBodyBytes = -1;
    // Turn Nagle off on the kept-alive loopback connection afterwards (uploads to the daemon).
    bool lowDelay = false;
    // When set, a 2xx body is handed over in pieces as it arrives instead of being kept in
    // Response::body (large downloads go to a file); returning false stops the exchange
    // (Outcome::stopped). An error answer's body is still kept whole.
    std::function<bool(const QByteArray &piece)> onBody;

    static Request get(QUrl url);
    static Request post(QUrl url, QByteArray contentType, QByteArray body);
    Request &header(QByteArray name, QByteArray value);
    Request &withLimits(Limits value);
};

enum class Outcome {
    answered,        // an HTTP answer arrived in full, whatever its status
    unsupportedUrl,  // not an http(s) URL with a host: never sent
    connectTimeout,
    responseTimeout,
    idleTimeout,
    totalTimeout,    // Limits::total ran out
    tooLarge,
    transportError,  // refused, reset, closed early, name not found, TLS failure...
    stopped,         // the body consumer (Request::onBody) wanted no more
};

struct Response {
    Outcome outcome = Outcome::transportError;
    // QNetworkReply::NetworkError of a transport failure (0 otherwise).
    int networkError = 0;
    // What went wrong when nothing was answered, in words ("Connection refused").
    QString errorText;
    int status = 0;
    QString reason;  // the status line's reason phrase
    QByteArray contentType;
    qint64 contentLength = -1;  // as announced; -1 when not announced
    QByteArray retryAfter;      // the Retry-After header of a busy answer (429, 503), as sent
    QByteArray body;

    bool answered() const { return outcome == Outcome::answered; }
    bool succeeded() const { return answered() && status >= 200 && status <= 299; }
};

// Sends the request and reads the whole answer. Never throws; redirects are not followed
// (a 3xx is an answer like any other).
QCoro::Task<Response> send(Request request);

}  // namespace kolvex::net
