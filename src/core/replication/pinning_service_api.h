#pragma once

// The one gateway to a remote pinning service (the open Pinning Service API, and an IPFS
// Cluster's pinning-service endpoint): typed calls over the app's HTTP layer, one error type
// carrying the service's own {"error": {"reason", "details"}}, and the readers of its answers as
// free functions. The replication engine and the Preferences page call a service through it only.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

#include "net/http.h"
#include "util/app_error.h"

namespace kolvex {

enum class ServiceKind {
    pinningService,  // request ids are the service's, lists page by `before`
    cluster,         // request id = CID, lists do not page, token from POST /token
};
QString serviceKindName(ServiceKind kind);
ServiceKind serviceKindOf(const QString &name);

// An endpoint as the user typed it, made canonical: surrounding blanks, trailing "/" and a pasted
// "/pins" removed. Only https is accepted, except on loopback (a cluster on this computer, the
// tests). error says why the text is not usable; url is empty then.
struct EndpointCheck {
    QUrl url;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
EndpointCheck normaliseEndpoint(const QString &text);
// localhost, 127/8, ::1.
bool isLoopbackHost(const QString &host);

enum class RemoteStatus { queued, pinning, pinned, failed };
QString remoteStatusName(RemoteStatus status);
std::optional<RemoteStatus> remoteStatusOf(const QString &name);

struct RemotePinRequest {
    QString cid;
    QString name;
    QStringList origins;
    QMap<QString, QString> meta;
};

struct RemotePin {
    QString requestId;
    RemoteStatus status = RemoteStatus::queued;
    QString created;
    QString cid;
    QString name;
    QMap<QString, QString> meta;
    QStringList delegates;
    // info.status_details, where a service explains a state (the reason of a failed pin).
    QString statusDetails;
};

struct RemotePinList {
    qint64 count = 0;  // every match of the query, not only the ones in results
    QList<RemotePin> results;
};

// A call the service did not answer as the API says.
class PinningServiceError : public AppError {
public:
    enum class Kind {
        unreachable,   // no answer: refused, reset, name not found, TLS failure
        timedOut,      // no answer in time
        unauthorized,  // 401, 403
        busy,          // 429, 503: retryAfter says when to come back, when the service said
        serverFault,   // other 5xx
        notFound,      // 404
        rejected,      // other 4xx: the request itself was refused
        badAnswer,     // an answer that breaks the API's shapes (HTML, missing fields, wrong types)
        tooLarge,      // an answer over the size cap, not read
    };
    struct Details {
        Kind kind = Kind::unreachable;
        int status = 0;
        QString reason;   // the service's error.reason, as it wrote it
        QString details;  // the service's error.details
        std::optional<std::chrono::seconds> retryAfter;
    };
    PinningServiceError(const QString &text, Details details);

    const Details &details() const { return m_details; }
    Kind kind() const { return m_details.kind; }
    // A 400 whose reason or details complain about the origins (INVALID_ORIGINS and the like).
    bool originsComplaint() const;
    // Worth trying again later as it is: no answer, busy, a server fault, a broken answer.
    bool transient() const;

private:
    Details m_details;
};

// What "Test connection" says.
struct ConnectionCheck {
    bool connected = false;
    QString text;  // "Connected", "The service refused the access token", or why not
};

class PinningServiceApi {
public:
    static constexpr qint64 kMaxAnswerBytes = qint64(1) << 20;
    // Longest text of a service's own words that the app shows.
    static constexpr int kShownReasonChars = 300;

    // endpoint: as normaliseEndpoint gives it.
    PinningServiceApi(QUrl endpoint, QString accessToken, ServiceKind kind = ServiceKind::pinningService,
                      net::Limits limits = {std::chrono::seconds(10), std::chrono::seconds(30), std::chrono::seconds(30)});

    const QUrl &endpointUrl() const { return m_endpoint; }
    ServiceKind kind() const { return m_kind; }
    void setAccessToken(QString token) { m_token = std::move(token); }
    // The URL of an encoded path under the endpoint ("/pins", "/pins/{id}") with its query, every
    // value percent-encoded so that no text can add parameters of its own.
    QUrl url(const QString &path, const QList<std::pair<QString, QString>> &query = {}) const;

    // GET /pins?cid=…&status=…&limit=…: at most 10 CIDs (the API's cap), limit 1..1000. Every
    // status is asked for when statuses is empty (a service's default is `pinned` only).
    QCoro::Task<RemotePinList> list(QStringList cids, QList<RemoteStatus> statuses = {}, int limit = 1000);
    // POST /pins. Empty origins and meta are left out.
    QCoro::Task<RemotePin> add(RemotePinRequest request);
    QCoro::Task<RemotePin> get(QString requestId);
    QCoro::Task<> remove(QString requestId);
    // GET /pins?limit=1; never raises.
    QCoro::Task<ConnectionCheck> testConnection();

    // A cluster's access token: POST {endpoint}/token with basic-auth credentials, answered
    // {"token": "<JWT>"}.
    static QCoro::Task<QString> clusterToken(QUrl endpoint, QString user, QString password,
                                             net::Limits limits = {std::chrono::seconds(10), std::chrono::seconds(30),
                                                                   std::chrono::seconds(30)});

private:
    QCoro::Task<net::Response> exchange(net::Request request) const;

    QUrl m_endpoint;
    QString m_token;
    ServiceKind m_kind;
    net::Limits m_limits;
};

// ---- answer shapes (pure) ----

// A PinStatus object; raises PinningServiceError(badAnswer) naming what is wrong.
RemotePin remotePinOfJson(const QByteArray &body);
// A PinResults object: {"count": n, "results": [PinStatus]}.
RemotePinList remotePinListOfJson(const QByteArray &body);
// The error of an answer that did not succeed: kind from the status, reason and details from a
// Failure body when it has one (a body of another shape leaves them empty).
PinningServiceError failureOfAnswer(const net::Response &response);
// A service's words made safe to show: control characters out, cut to maxChars with "…",
// and HTML-escaped (QML Text may render rich text).
QString shownServiceText(const QString &text, int maxChars = PinningServiceApi::kShownReasonChars);
// Retry-After as seconds: a number of seconds or an HTTP date; none when absent or unreadable.
std::optional<std::chrono::seconds> retryAfterOf(const QByteArray &header);
// The message of an error, as the Preferences page and the row's state say it.
QString describeServiceError(const PinningServiceError &error);

}  // namespace kolvex
