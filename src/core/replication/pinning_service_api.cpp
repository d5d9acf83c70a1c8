/*
 * Talks to a remote pinning service over HTTP and turns its JSON answers into typed values. A pin
 * call builds its address with url(), sends it through exchange(), which adds the limits and the
 * bearer token, and passes the body to a reader such as remotePinOfJson(). Failures come out as
 * one exception type: failureOfAnswer() builds it when the exchange did not succeed, and
 * badAnswer() throws it when a successful answer has the wrong shape. clusterToken() sends its own
 * request, because it signs in with a name and password instead of a token.
 */
#include "replication/pinning_service_api.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "util/logging.h"

namespace kolvex {
namespace {

// Being [[noreturn]], it lets the readers below use a check as a guard: the code after a failed
// check is not reached. The status defaults to 200 because the readers run on answers that already
// succeeded, so the fault lies in the body and not in the HTTP status.
[[noreturn]] void badAnswer(const QString &what, int status = 200)
{
    PinningServiceError::Details details;
    details.kind = PinningServiceError::Kind::badAnswer;
    details.status = status;
    throw PinningServiceError(QCoreApplication::translate("PinningService", "The service's answer is not a pinning service answer: %1").arg(what), details);
}

QJsonObject objectOf(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        badAnswer(QStringLiteral("not JSON (%1)").arg(error.errorString()));
    if (!doc.isObject())
        badAnswer(QStringLiteral("not a JSON object"));
    return doc.object();
}

QString requiredString(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        badAnswer(QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1String(key)));
    return value.toString();
}

// Lenient on purpose, unlike requiredString(): a value that is not an object gives an empty map,
// and entries that are not strings are dropped. {"a": "x", "b": 3} gives only a = x, so odd
// optional data cannot make a whole pin unreadable.
QMap<QString, QString> stringMapOf(const QJsonValue &value)
{
    QMap<QString, QString> map;
    if (!value.isObject())
        return map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            map.insert(it.key(), it.value().toString());
    return map;
}

// Strict about requestid, status and pin.cid, which throw when missing or of the wrong type. The
// remaining fields fall back to empty, because toString(), toArray() and stringMapOf() turn a
// missing value into an empty one.
RemotePin remotePinOfObject(const QJsonObject &object)
{
    RemotePin pin;
    pin.requestId = requiredString(object, "requestid");
    // An empty id would make pinPath() return "/pins/", which names no single pin, so later get()
    // and remove() calls could not address it.
    if (pin.requestId.isEmpty())
        badAnswer(QStringLiteral("\"requestid\" is empty"));
    const auto status = remoteStatusOf(requiredString(object, "status"));
    if (!status)
        badAnswer(QStringLiteral("\"status\" is not queued, pinning, pinned or failed"));
    pin.status = *status;
    // created is required by the API but nothing here depends on it: a missing one is let pass.
    pin.created = object.value(QLatin1String("created")).toString();
    const QJsonValue pinValue = object.value(QLatin1String("pin"));
    if (!pinValue.isObject())
        badAnswer(QStringLiteral("\"pin\" is missing or not an object"));
    const QJsonObject pinObject = pinValue.toObject();
    pin.cid = requiredString(pinObject, "cid");
    pin.name = pinObject.value(QLatin1String("name")).toString();
    pin.meta = stringMapOf(pinObject.value(QLatin1String("meta")));
    for (const QJsonValue &d : object.value(QLatin1String("delegates")).toArray())
        if (d.isString())
            pin.delegates.append(d.toString());
    pin.statusDetails = stringMapOf(object.value(QLatin1String("info"))).value(QStringLiteral("status_details"));
    return pin;
}

// Expects the status of an answer that did not succeed: whatever no test matches, such as 400 or
// 422, ends as rejected.
PinningServiceError::Kind kindOfStatus(int status)
{
    using Kind = PinningServiceError::Kind;
    if (status == 401 || status == 403)
        return Kind::unauthorized;
    // Must come before the >= 500 test, which would otherwise claim 503 as serverFault.
    if (status == 429 || status == 503)
        return Kind::busy;
    if (status == 404)
        return Kind::notFound;
    if (status >= 500)
        return Kind::serverFault;
    return Kind::rejected;
}

// "/pins/{id}" with the id percent-encoded: a request id is the service's text and must not be
// able to reach another path.
QString pinPath(const QString &requestId)
{
    // toPercentEncoding() also encodes "/", "?" and "#", so the id "a/b" becomes "/pins/a%2Fb" and
    // stays one path segment. The result is already encoded and has to go through url(), which
    // keeps it as it is.
    return QStringLiteral("/pins/") + QString::fromLatin1(QUrl::toPercentEncoding(requestId));
}

QString statusLine(const net::Response &response)
{
    return response.reason.isEmpty() ? QString::number(response.status)
                                     : QStringLiteral("%1 %2").arg(response.status).arg(response.reason);
}

}  // namespace

QString serviceKindName(ServiceKind kind)
{
    return kind == ServiceKind::cluster ? QStringLiteral("cluster") : QStringLiteral("service");
}

// Anything but the exact text "cluster" reads as pinningService, an empty or unknown name
// included, so this cannot report a bad name. It must stay in step with serviceKindName().
ServiceKind serviceKindOf(const QString &name)
{
    return name == u"cluster" ? ServiceKind::cluster : ServiceKind::pinningService;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress only parses literal addresses and looks nothing up. A host name gives a null
    // address and counts as not loopback, even if it would resolve to this computer.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

EndpointCheck normaliseEndpoint(const QString &text)
{
    QString trimmed = text.trimmed();
    // The order of the three trims matters. "/api/v1/pins/" first loses its last slash, so that
    // the "/pins" test can match, and becomes "/api/v1". The second loop serves input like
    // "/api/v1//pins", where removing "/pins" leaves a slash that would turn into a double one
    // once url() appends its path.
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed.endsWith(QLatin1String("/pins"), Qt::CaseInsensitive))
        trimmed.chop(5);
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    // StrictMode makes QUrl report malformed text as invalid instead of quietly repairing it, so
    // the user is told about it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid() || url.host().isEmpty())
        return {{}, QCoreApplication::translate("PinningService", "Enter the service's address, such as https://pinning.example/api/v1")};
    if (!url.query().isEmpty() || !url.fragment().isEmpty() || !url.userInfo().isEmpty())
        return {{}, QCoreApplication::translate("PinningService", "The address must not carry a query, a fragment or credentials")};
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return {url, {}};
    // Plain http is accepted for a loopback host alone, since the access token travels in a header
    // and would cross a network unencrypted. This test has to precede the general http refusal
    // below.
    if (scheme == u"http" && isLoopbackHost(url.host()))
        return {url, {}};
    if (scheme == u"http")
        return {{}, QCoreApplication::translate("PinningService", "The address must start with https:// (plain http is only for this computer)")};
    return {{}, QCoreApplication::translate("PinningService", "The address must start with https://")};
}

QString remoteStatusName(RemoteStatus status)
{
    switch (status) {
    case RemoteStatus::queued: return QStringLiteral("queued");
    case RemoteStatus::pinning: return QStringLiteral("pinning");
    case RemoteStatus::pinned: return QStringLiteral("pinned");
    case RemoteStatus::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status is not handled.
    return QStringLiteral("queued");
}

// Compares against remoteStatusName(), so the two directions cannot drift apart. The match is
// exact and case-sensitive: "Pinned" gives nullopt. A new status must also be added to this list,
// or its name will not be recognised.
std::optional<RemoteStatus> remoteStatusOf(const QString &name)
{
    for (RemoteStatus s : {RemoteStatus::queued, RemoteStatus::pinning, RemoteStatus::pinned, RemoteStatus::failed})
        if (name == remoteStatusName(s))
            return s;
    return std::nullopt;
}

PinningServiceError::PinningServiceError(const QString &text, Details details)
    : AppError(text), m_details(std::move(details))
{
}

// Searches the service's raw words, ignoring case, so the reason "INVALID_ORIGINS" matches. The
// same words under another status, such as 422, do not count.
bool PinningServiceError::originsComplaint() const
{
    if (m_details.status != 400)
        return false;
    return m_details.reason.contains(QLatin1String("ORIGIN"), Qt::CaseInsensitive)
           || m_details.details.contains(QLatin1String("origin"), Qt::CaseInsensitive);
}

bool PinningServiceError::transient() const
{
    switch (m_details.kind) {
    case Kind::unreachable:
    case Kind::timedOut:
    case Kind::busy:
    case Kind::serverFault:
    case Kind::badAnswer:
    case Kind::tooLarge:
        return true;
    // Covers unauthorized, notFound and rejected, where repeating the same request would meet the
    // same refusal. A kind added later also lands here until it is listed above.
    default:
        return false;
    }
}

RemotePin remotePinOfJson(const QByteArray &body)
{
    return remotePinOfObject(objectOf(body));
}

// All or nothing: one unreadable result throws for the whole list, so a caller does not mistake a
// partial list for the full answer. The count may exceed the number of results and is not compared
// with it.
RemotePinList remotePinListOfJson(const QByteArray &body)
{
    const QJsonObject object = objectOf(body);
    const QJsonValue count = object.value(QLatin1String("count"));
    if (!count.isDouble() || count.toDouble() < 0)
        badAnswer(QStringLiteral("\"count\" is missing or not a number"));
    const QJsonValue results = object.value(QLatin1String("results"));
    if (!results.isArray())
        badAnswer(QStringLiteral("\"results\" is missing or not a list"));
    RemotePinList list;
    list.count = qint64(count.toDouble());
    for (const QJsonValue &item : results.toArray()) {
        if (!item.isObject())
            badAnswer(QStringLiteral("a result is not an object"));
        list.results.append(remotePinOfObject(item.toObject()));
    }
    return list;
}

std::optional<std::chrono::seconds> retryAfterOf(const QByteArray &header)
{
    const QByteArray text = header.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    // "120" gives 120 seconds and "-5" gives nothing. A number too large for 64 bits fails the
    // conversion, is then tried as a date, and ends as nothing too.
    const qint64 seconds = text.toLongLong(&isNumber);
    if (isNumber)
        return seconds < 0 ? std::nullopt : std::optional(std::chrono::seconds(seconds));
    // An HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT"): Qt reads the zone as an offset only.
    QString date = QString::fromLatin1(text);
    if (date.endsWith(QLatin1String(" GMT")))
        date = date.chopped(4) + QStringLiteral(" +0000");
    const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!at.isValid())
        return std::nullopt;
    // A date already past gives 0, meaning no wait is left, rather than a negative duration. The
    // result depends on this computer's clock.
    return std::chrono::seconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(at)));
}

QString shownServiceText(const QString &text, int maxChars)
{
    QString clean;
    clean.reserve(std::min<qsizetype>(text.size(), maxChars + 1));
    for (QChar c : text) {
        // Stops once maxChars + 1 characters are held: the one extra is enough to show that the
        // text is too long, without walking through a huge answer.
        if (clean.size() > maxChars)
            break;
        clean.append(c.isPrint() ? c : u' ');
    }
    clean = clean.simplified();
    if (clean.size() > maxChars)
        clean = clean.left(maxChars - 1) + u'…';
    return clean.toHtmlEscaped();
}

PinningServiceError failureOfAnswer(const net::Response &response)
{
    PinningServiceError::Details details;
    // Read before the switch so that the early returns carry it as well.
    details.retryAfter = retryAfterOf(response.retryAfter);
    switch (response.outcome) {
    case net::Outcome::answered:
        // The service did answer, so the failure lies in its status, and the code after the switch
        // reads the body for the reason.
        break;
    case net::Outcome::connectTimeout:
    case net::Outcome::responseTimeout:
    case net::Outcome::idleTimeout:
        details.kind = PinningServiceError::Kind::timedOut;
        return PinningServiceError(QCoreApplication::translate("PinningService", "The service did not answer in time"), details);
    case net::Outcome::tooLarge:
        details.kind = PinningServiceError::Kind::tooLarge;
        details.status = response.status;
        return PinningServiceError(QCoreApplication::translate("PinningService", "The service's answer is too large (over 1 MiB)"), details);
    default:
        details.kind = PinningServiceError::Kind::unreachable;
        return PinningServiceError(QCoreApplication::translate("PinningService", "Could not connect to the service: %1").arg(shownServiceText(response.errorText)),
                                   details);
    }
    details.status = response.status;
    details.kind = kindOfStatus(response.status);
    // No check of the parse is needed: for a body that is not JSON, or has no "error" object, Qt
    // yields empty objects and strings. Both words then stay empty and the message falls back to
    // the status line.
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    const QJsonObject error = doc.object().value(QLatin1String("error")).toObject();
    details.reason = error.value(QLatin1String("reason")).toString();
    details.details = error.value(QLatin1String("details")).toString();
    QString words = details.reason;
    // The reason "INVALID_ORIGINS" with the details "too many" gives "INVALID_ORIGINS: too many";
    // if only one is present, it stands alone. The error keeps the raw words for
    // originsComplaint(), while the message gets the shortened and escaped form.
    if (!details.details.isEmpty())
        words = words.isEmpty() ? details.details : QStringLiteral("%1: %2").arg(details.reason, details.details);
    if (words.isEmpty())
        return PinningServiceError(QCoreApplication::translate("PinningService", "The service answered %1").arg(statusLine(response)), details);
    return PinningServiceError(QCoreApplication::translate("PinningService", "The service answered %1: %2").arg(statusLine(response), shownServiceText(words)),
                               details);
}

QString describeServiceError(const PinningServiceError &error)
{
    if (error.kind() == PinningServiceError::Kind::unauthorized)
        return QCoreApplication::translate("PinningService", "The service refused the access token");
    return error.message();
}

PinningServiceApi::PinningServiceApi(QUrl endpoint, QString accessToken, ServiceKind kind, net::Limits limits)
    : m_endpoint(std::move(endpoint)), m_token(std::move(accessToken)), m_kind(kind), m_limits(limits)
{
    // A service that trickles its answer must not hold a pass for longer than this.
    if (m_limits.total.count() == 0)
        m_limits.total = std::chrono::seconds(60);
}

QUrl PinningServiceApi::url(const QString &path, const QList<std::pair<QString, QString>> &query) const
{
    QUrl url = m_endpoint;
    // The path is joined in encoded form and set in StrictMode, because the default mode of
    // setPath() would encode the "%" again and turn "a%2Fb" into "a%252Fb".
    url.setPath(m_endpoint.path(QUrl::FullyEncoded) + path, QUrl::StrictMode);
    if (!query.isEmpty()) {
        QUrlQuery q;
        for (const auto &[key, value] : query)
            q.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                           QString::fromLatin1(QUrl::toPercentEncoding(value, ",")));
        url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return url;
}

// Returns successful answers only and throws PinningServiceError otherwise, so callers can go
// straight to the body. The token is read when the request is built, so setAccessToken() affects
// later requests and not one already sent.
QCoro::Task<net::Response> PinningServiceApi::exchange(net::Request request) const
{
    request.limits = m_limits;
    request.maxBodyBytes = kMaxAnswerBytes;
    request.header("Accept", "application/json");
    if (!m_token.isEmpty())
        request.header("Authorization", "Bearer " + m_token.toUtf8());
    net::Response response = co_await net::send(std::move(request));
    if (!response.succeeded())
        throw failureOfAnswer(response);
    co_return response;
}

QCoro::Task<RemotePinList> PinningServiceApi::list(QStringList cids, QList<RemoteStatus> statuses, int limit)
{
    // Checked in debug builds only, so callers must split a longer list themselves.
    Q_ASSERT(cids.size() <= 10);
    if (statuses.isEmpty())
        statuses = {RemoteStatus::queued, RemoteStatus::pinning, RemoteStatus::pinned, RemoteStatus::failed};
    QStringList statusNames;
    for (RemoteStatus s : statuses)
        statusNames.append(remoteStatusName(s));
    QList<std::pair<QString, QString>> query;
    if (!cids.isEmpty())
        query.append({QStringLiteral("cid"), cids.join(u',')});
    query.append({QStringLiteral("status"), statusNames.join(u',')});
    // Out-of-range limits are pulled in rather than refused: 0 becomes 1 and 5000 becomes 1000.
    query.append({QStringLiteral("limit"), QString::number(std::clamp(limit, 1, 1000))});
    const net::Response response = co_await exchange(net::Request::get(url(QStringLiteral("/pins"), query)));
    co_return remotePinListOfJson(response.body);
}

// Long names and origin lists are shortened without an error: the name to 255 UTF-16 units, the
// origins to the first 20. The returned pin is what the service answered, with the request id that
// get() and remove() need.
QCoro::Task<RemotePin> PinningServiceApi::add(RemotePinRequest request)
{
    QJsonObject body{{QStringLiteral("cid"), request.cid}};
    if (!request.name.isEmpty())
        body.insert(QStringLiteral("name"), request.name.left(255));
    if (!request.origins.isEmpty())
        body.insert(QStringLiteral("origins"), QJsonArray::fromStringList(request.origins.mid(0, 20)));
    if (!request.meta.isEmpty()) {
        QJsonObject meta;
        for (auto it = request.meta.begin(); it != request.meta.end(); ++it)
            meta.insert(it.key(), it.value());
        body.insert(QStringLiteral("meta"), meta);
    }
    auto post = net::Request::post(url(QStringLiteral("/pins")), "application/json",
                                   QJsonDocument(body).toJson(QJsonDocument::Compact));
    const net::Response response = co_await exchange(std::move(post));
    co_return remotePinOfJson(response.body);
}

QCoro::Task<RemotePin> PinningServiceApi::get(QString requestId)
{
    const net::Response response = co_await exchange(net::Request::get(url(pinPath(requestId))));
    co_return remotePinOfJson(response.body);
}

QCoro::Task<> PinningServiceApi::remove(QString requestId)
{
    net::Request request = net::Request::get(url(pinPath(requestId)));
    // Reuses the GET builder and changes only the method. The answer's body is ignored: a success
    // status is enough, and a pin that is already gone surfaces as the notFound error when the
    // service answers 404.
    request.method = "DELETE";
    co_await exchange(std::move(request));
}

QCoro::Task<ConnectionCheck> PinningServiceApi::testConnection()
{
    try {
        QList<std::pair<QString, QString>> query{{QStringLiteral("limit"), QStringLiteral("1")}};
        const net::Response response = co_await exchange(net::Request::get(url(QStringLiteral("/pins"), query)));
        // Called for its checks, with the result dropped. A web page that answers 200 with HTML
        // throws here and is reported as not connected.
        remotePinListOfJson(response.body);
        co_return ConnectionCheck{true, QCoreApplication::translate("PinningService", "Connected")};
    } catch (const PinningServiceError &e) {
        co_return ConnectionCheck{false, describeServiceError(e)};
    }
}

QCoro::Task<QString> PinningServiceApi::clusterToken(QUrl endpoint, QString user, QString password, net::Limits limits)
{
    QUrl tokenUrl = endpoint;
    tokenUrl.setPath(endpoint.path() + QStringLiteral("/token"));
    auto request = net::Request::post(tokenUrl, "application/json", QByteArrayLiteral("{}"));
    // exchange() is a member and would send a bearer token, so this static call sets the limits
    // and the size cap itself.
    request.limits = limits;
    request.maxBodyBytes = kMaxAnswerBytes;
    request.header("Authorization", "Basic " + (user + u':' + password).toUtf8().toBase64());
    const net::Response response = co_await net::send(std::move(request));
    if (!response.succeeded())
        throw failureOfAnswer(response);
    const QJsonValue token = objectOf(response.body).value(QLatin1String("token"));
    // An empty token is refused too, since exchange() would then leave out the Authorization
    // header and send requests without credentials.
    if (!token.isString() || token.toString().isEmpty())
        badAnswer(QStringLiteral("\"token\" is missing or not a text"));
    co_return token.toString();
}

}  // namespace kolvex
