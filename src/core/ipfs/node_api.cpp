/*
 * Speaks to an IPFS node over its HTTP RPC and turns each answer into a value or an exception. A
 * call builds its URL with endpoint, sends a POST, and passes the response through checked, which
 * raises NodeError or UnsupportedCallError when it did not succeed. Short answers then go to a
 * parser such as identityOfAnswer, which raises NodeAnswerError when a field it cannot do without
 * is missing. Streamed answers go through postForLines, where a LineSplitter cuts the body into
 * JSON objects while it arrives. Calls for which a refusal is a normal result look at the raw
 * response with answerSays before they let checked raise.
 */
#include "ipfs/node_api.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>

#include <nlohmann/json.hpp>

#include "ipfs/cid.h"
#include "net/multipart.h"

namespace kolvex {

namespace {

// Never fails: text that is not JSON, or is JSON but not an object, gives an empty object. Callers
// therefore notice a bad answer only through the fields they miss in it.
QJsonObject objectOf(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// The node's streamed answers: one JSON object per line; an error in the stream comes as an
// object with "Type":"error".
struct LineSplitter {
    // Holds the start of a line whose newline has not arrived yet; it is carried over to the next
    // feed.
    QByteArray buffer;
    // Must be set before the first feed, since take calls it without testing it, and calling an
    // empty std::function throws.
    std::function<void(const QJsonObject &)> onObject;
    // The message of the first error object in the stream; later ones do not replace it. It is
    // only recorded here, and postForLines raises it once the stream has ended.
    QString error;

    // Pieces may break anywhere, so only complete lines are taken. With the pieces {"a":1}\n{"b"
    // and :2}\n the first feed hands over the object a and keeps {"b", and the second completes
    // and hands over the object b. flush marks the end of the stream.
    void feed(const QByteArray &piece, bool flush)
    {
        buffer += piece;
        qsizetype newline;
        while ((newline = buffer.indexOf('\n')) >= 0) {
            take(buffer.left(newline));
            buffer.remove(0, newline + 1);
        }
        // The last line may come without a newline, and it would be lost if the end of the stream
        // did not take it.
        if (flush && !buffer.trimmed().isEmpty()) {
            take(buffer);
            buffer.clear();
        }
    }

    // Blank lines are dropped and error objects are kept out of onObject. A line that cannot be
    // parsed reaches onObject as an empty object, so a handler has to check for the key it wants
    // before counting a line.
    void take(const QByteArray &line)
    {
        if (line.trimmed().isEmpty())
            return;
        const QJsonObject object = objectOf(line);
        if (object.value(QStringLiteral("Type")).toString() == u"error") {
            if (error.isEmpty())
                error = object.value(QStringLiteral("Message")).toString();
            return;
        }
        onObject(object);
    }
};

// An error answer whose message says this: how the node tells "not pinned" or "no such key"
// apart from a failure (the status differs between node kinds).
bool answerSays(const net::Response &response, const QString &words)
{
    // Matches only an HTTP answer that reports failure, so neither a dropped connection nor a
    // successful body containing the words counts. The words may stand anywhere in the message, in
    // any case.
    return response.answered() && !response.succeeded() &&
           net::serverMessage(response.body).contains(words, Qt::CaseInsensitive);
}

// 404 and 405 are read as a missing call. Some nodes also use 404 for ordinary refusals, so
// callers that expect one test answerSays before they get here.
bool unsupported(const net::Response &response)
{
    return response.answered() && (response.status == 404 || response.status == 405);
}

// The answer when it succeeded; otherwise raises NodeError (UnsupportedCallError with
// unsupportedText when the node lacks the call and a text for that is given).
net::Response checked(net::Response response, const QUrl &url, const net::Limits &limits,
                      const QString &unsupportedText = {})
{
    if (response.succeeded())
        return response;
    // Without a text for it, a 404 or 405 ends as a plain NodeError like other failures.
    if (!unsupportedText.isEmpty() && unsupported(response))
        throw UnsupportedCallError(unsupportedText, detailsOfFailure(response));
    throw NodeError(net::failureText(response, url, limits), detailsOfFailure(response));
}

// Arguments travel in the URL, so the body is empty. It is still a POST, because Kubo's RPC does
// not accept GET.
net::Request rpcRequest(const QUrl &url, const net::Limits &limits)
{
    return net::Request::post(url, "application/octet-stream", {}).withLimits(limits);
}

// A call a node may lack: "This IPFS node does not support swarm/connect".
QString unsupportedText(const QString &callName)
{
    return QStringLiteral("This IPFS node does not support %1").arg(callName);
}

// The parameters are taken by value because a coroutine outlives the expression that called it:
// url and limits are needed again after the wait, when references to a caller's temporaries would
// dangle.
QCoro::Task<net::Response> call(QUrl url, net::Limits limits, QString unsupported = {})
{
    co_return checked(co_await net::send(rpcRequest(url, limits)), url, limits, unsupported);
}

// POSTs to url and hands the answer's JSON lines to lines as they arrive; shouldStop() ends the
// stream early. A node without the call raises UnsupportedCallError(unsupportedText).
QCoro::Task<> postForLines(QUrl url, net::Limits limits, std::shared_ptr<LineSplitter> lines,
                           std::function<bool()> shouldStop, QString unsupportedText)
{
    auto request = rpcRequest(url, limits);
    // The callback shares ownership of lines, so the splitter lives as long as the request may
    // still deliver data.
    request.onBody = [lines, shouldStop](const QByteArray &piece) {
        // Asked before the piece is fed, so once a stop is wanted no further object reaches the
        // handler from here.
        if (shouldStop && shouldStop())
            return false;
        lines->feed(piece, false);
        return true;
    };
    // The HTTP outcome is judged first; the remaining text is flushed and the stream's own error
    // looked at only when the request itself succeeded.
    checked(co_await net::send(std::move(request)), url, limits, unsupportedText);
    lines->feed({}, true);
    // A node can fail after it has already sent status 200 and part of the stream. checked cannot
    // see that, so the error object is turned into an exception here.
    if (!lines->error.isEmpty())
        throw NodeError(lines->error, {200, 0, lines->error, -1, QStringLiteral("error")});
}

}  // namespace

// ---- errors ----

NodeError::NodeError(const QString &text, Details details) : HttpError(text), m_details(std::move(details)) {}

// True only when no HTTP answer came at all and the connection was refused. An error status proves
// that something is listening, so it does not count.
bool NodeError::refused() const
{
    return !answered() && m_details.networkError == QNetworkReply::ConnectionRefusedError;
}

// With no HTTP answer only the network error is filled in and the other fields keep their
// defaults. Otherwise the status and whatever the body tells are added; a body that is not JSON
// leaves nodeType empty.
NodeError::Details detailsOfFailure(const net::Response &response)
{
    NodeError::Details details;
    details.networkError = response.networkError;
    if (!response.answered())
        return details;
    details.status = response.status;
    const QJsonObject object = objectOf(response.body.trimmed());
    details.nodeMessage = net::serverMessage(response.body);
    // A missing or non-numeric Code leaves the default in place, so it cannot be mistaken for a
    // real code of 0.
    if (const QJsonValue code = object.value(QStringLiteral("Code")); code.isDouble())
        details.nodeCode = code.toInt();
    details.nodeType = object.value(QStringLiteral("Type")).toString();
    return details;
}

// ---- answer shapes ----

qint64 nodeCount(const QJsonValue &value, qint64 fallback)
{
    // Numbers may come as JSON numbers or as strings. 12.0 gives 12 and "4096" gives 4096, while
    // "12x", null and a missing field give the fallback.
    if (value.isDouble())
        return qint64(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

// Reads the first line only. Unlike objectOf, this decoder throws: an empty body, broken JSON or a
// Hash that is not a string leaves as the JSON library's own exception. A missing or null Hash
// returns an empty string, which add turns into its own error.
QString cidOfAddAnswer(const QByteArray &body)
{
    const QString firstLine = QString::fromUtf8(body).section(u'\n', 0, 0).trimmed();
    const auto answer = nlohmann::json::parse(firstLine.toStdString());
    // Raises the decoder's own type error for anything but an object.
    const auto &object = answer.get_ref<const nlohmann::json::object_t &>();
    const auto hash = object.find("Hash");
    if (hash == object.end() || hash->second.is_null())
        return {};
    return QString::fromStdString(hash->second.get<std::string>());
}

// Accepts the two shapes a node may answer with: one object whose Keys member is indexed by CID,
// or one object per line with a Cid each. The first line decides which it is. An empty body means
// no pins, while a line without Cid raises the JSON library's exception.
QStringList cidsOfPinList(const QByteArray &body)
{
    QStringList cids;
    auto cidOf = [](const nlohmann::json &line) { return QString::fromStdString(line.at("Cid").get<std::string>()); };
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return cids;
    const qsizetype firstEnd = trimmed.indexOf('\n');
    const auto first = nlohmann::json::parse(firstEnd < 0 ? trimmed.toStdString() : trimmed.left(firstEnd).toStdString());
    // Without stream, a node with no pins may answer {} instead of {"Keys": {}}.
    if (first.is_object() && first.empty())
        return cids;
    if (first.is_object() && first.contains("Keys")) {
        for (const auto &[cid, entry] : first.at("Keys").get_ref<const nlohmann::json::object_t &>())
            cids.append(QString::fromStdString(cid));
        return cids;
    }
    cids.append(cidOf(first));
    // start is the position of the newline before the next line. For A\nB\nC it begins at 1 and
    // the next newline is at 3, so B is read; from 3 none is found, so the rest, C, is read and
    // start becomes -1, which ends the loop. A single line has firstEnd -1 and skips the loop.
    qsizetype start = firstEnd;
    while (start >= 0 && start < trimmed.size()) {
        const qsizetype end = trimmed.indexOf('\n', start + 1);
        const QByteArray line = trimmed.mid(start + 1, end < 0 ? -1 : end - start - 1).trimmed();
        if (!line.isEmpty())
            cids.append(cidOf(nlohmann::json::parse(line.toStdString())));
        start = end;
    }
    return cids;
}

// The size is required and the object count is not: objects is -1 when only the size was asked
// for.
RepoStat repoStatOfAnswer(const QByteArray &body, bool sizeOnly)
{
    const QJsonObject object = objectOf(body);
    RepoStat stat;
    stat.size = nodeCount(object.value(QStringLiteral("RepoSize")));
    // A negative size stands for a field that is missing or unreadable, so it is refused instead
    // of being passed on as a size.
    if (stat.size < 0)
        throw NodeAnswerError(QStringLiteral("the daemon's repo/stat answer has no RepoSize"));
    // A size-only answer leaves the count at zero: it was not counted.
    stat.objects = sizeOnly ? -1 : nodeCount(object.value(QStringLiteral("NumObjects")));
    return stat;
}

// Only the ID is required. A missing address list or agent version leaves that field empty.
NodeIdentity identityOfAnswer(const QByteArray &body)
{
    const QJsonObject object = objectOf(body);
    NodeIdentity identity;
    identity.peerId = object.value(QStringLiteral("ID")).toString();
    if (identity.peerId.isEmpty())
        throw NodeAnswerError(QStringLiteral("the daemon's id answer has no ID"));
    // An offline node answers null where an online one lists its addresses.
    for (const QJsonValue &address : object.value(QStringLiteral("Addresses")).toArray())
        identity.addresses.append(address.toString());
    identity.agentVersion = object.value(QStringLiteral("AgentVersion")).toString();
    return identity;
}

QList<SwarmPeer> peersOfAnswer(const QByteArray &body)
{
    // The document is kept so that isObject can be tested below. Reading through objectOf would
    // make a broken body look like an object without Peers, which counts as having no peers.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue peers = document.object().value(QStringLiteral("Peers"));
    // No peers: [] from one node kind, null (or nothing) from another.
    if (!document.isObject() || !(peers.isArray() || peers.isNull() || peers.isUndefined()))
        throw NodeAnswerError(QStringLiteral("the daemon's swarm/peers answer has no Peers list"));
    QList<SwarmPeer> list;
    for (const QJsonValue &peer : peers.toArray()) {
        const QJsonObject entry = peer.toObject();
        list.append({entry.value(QStringLiteral("Peer")).toString(), entry.value(QStringLiteral("Addr")).toString()});
    }
    return list;
}

// ---- calls ----

NodeApi::NodeApi(QUrl apiUrl, NodeLimits limits, QObject *parent)
    : QObject(parent), m_apiUrl(std::move(apiUrl)), m_limits(limits)
{
}

// The URL has no path; endpoint adds the leading slash.
QUrl NodeApi::apiUrlOf(const QString &host, quint16 port)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    return url;
}

// Keeps a path the base URL already has: an empty path gives /api/v0/id and a base path /x gives
// /x/api/v0/id. The query is a list and not a map because order and repeated keys matter:
// setConfig sends arg twice.
QUrl NodeApi::endpoint(const QString &callName, const QList<std::pair<QString, QString>> &query) const
{
    QUrl url = m_apiUrl;
    QString base = url.path();
    if (!base.endsWith(u'/'))
        base += u'/';
    url.setPath(base + QStringLiteral("api/v0/") + callName);
    QUrlQuery q;
    // QUrlQuery expects values that are already percent-encoded. Without this an & or + inside a
    // value could be read as a separator or a space; a&b goes in as a%26b.
    for (const auto &[key, value] : query)
        q.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(q);
    return url;
}

// An object without Version gives an empty string and no error, so the caller still learns that a
// daemon answered.
QCoro::Task<QString> NodeApi::version(std::optional<net::Limits> limits)
{
    const net::Response answer = co_await call(endpoint(QStringLiteral("version")), limits.value_or(m_limits.brief));
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    if (!document.isObject())
        throw NodeAnswerError(QStringLiteral("the daemon's version answer is not a JSON object"));
    co_return document.object().value(QStringLiteral("Version")).toString();
}

QCoro::Task<NodeIdentity> NodeApi::id(std::optional<net::Limits> limits)
{
    const net::Response answer =
        co_await call(endpoint(QStringLiteral("id")), limits.value_or(m_limits.brief), unsupportedText(QStringLiteral("id")));
    co_return identityOfAnswer(answer.body);
}

QCoro::Task<QList<SwarmPeer>> NodeApi::swarmPeers(std::optional<net::Limits> limits)
{
    const net::Response answer = co_await call(endpoint(QStringLiteral("swarm/peers")), limits.value_or(m_limits.brief),
                                               unsupportedText(QStringLiteral("swarm/peers")));
    co_return peersOfAnswer(answer.body);
}

// Success is the whole result: the answer's body is not read, and a failed connection attempt that
// the node reports with an error status is raised by checked.
QCoro::Task<> NodeApi::swarmConnect(QString multiaddr, std::optional<net::Limits> limits)
{
    const QUrl url = endpoint(QStringLiteral("swarm/connect"), {{QStringLiteral("arg"), multiaddr}});
    co_await call(url, limits.value_or(m_limits.transfer), unsupportedText(QStringLiteral("swarm/connect")));
}

// Waits under the sweep limits unless the caller passes its own. sizeOnly goes both into the query
// and to the parser, which must know that the count was not made.
QCoro::Task<RepoStat> NodeApi::repoStat(bool sizeOnly, std::optional<net::Limits> limits)
{
    QList<std::pair<QString, QString>> query;
    if (sizeOnly)
        query.append({QStringLiteral("size-only"), QStringLiteral("true")});
    const QUrl url = endpoint(QStringLiteral("repo/stat"), query);
    const net::Limits wait = limits.value_or(m_limits.sweep);
    const net::Response answer = checked(co_await net::send(rpcRequest(url, wait)), url, wait,
                                         QStringLiteral("This IPFS node does not report its storage (repo/stat)"));
    co_return repoStatOfAnswer(answer.body, sizeOnly);
}

// Uploads the content as one multipart file and returns its version 1 CID. The answer has to pass
// three checks after the request succeeded: status exactly 200, a CID that is not empty, and one
// that decodeCid can read, so a caller does not store an identifier that is unusable later.
QCoro::Task<QString> NodeApi::add(QString fileName, QByteArray content, std::optional<net::Limits> limits)
{
    const QUrl url = endpoint(QStringLiteral("add"), {{QStringLiteral("cid-version"), QStringLiteral("1")}});
    const net::Limits wait = limits.value_or(m_limits.transfer);
    const MultipartFile part = multipartFileBody(fileName, content);
    // The boundary in the header must be the one the body was built with, or the node cannot find
    // the file part.
    auto request = net::Request::post(url, "multipart/form-data; boundary=" + part.boundary, part.body).withLimits(wait);
    // The connection stays open for the next upload; without Nagle that one is not held back.
    request.lowDelay = true;
    const net::Response answer = checked(co_await net::send(std::move(request)), url, wait);
    if (answer.status != 200)
        throw NodeAnswerError(QStringLiteral("ipfs add failed (%1)").arg(answer.status));
    const QString cid = cidOfAddAnswer(answer.body);
    if (cid.isEmpty())
        throw NodeAnswerError(QStringLiteral("ipfs add returned empty CID"));
    if (!decodeCid(cid))
        throw NodeAnswerError(QStringLiteral("ipfs add returned a CID that cannot be read: %1").arg(cid));
    co_return cid;
}

// Completes only when the node has named the pin. Until then the stream carries Progress objects,
// whose counts go to onProgress.
QCoro::Task<> NodeApi::pinAdd(QString cid, std::function<void(qint64)> onProgress, std::function<bool()> shouldStop,
                              std::optional<net::Limits> limits)
{
    const QUrl url = endpoint(QStringLiteral("pin/add"), {{QStringLiteral("arg"), cid}, {QStringLiteral("progress"), QStringLiteral("true")}});
    auto lines = std::make_shared<LineSplitter>();
    // Shared between the handler and this coroutine: the handler sets it while the stream runs,
    // and it is read after the stream has ended.
    auto pinned = std::make_shared<bool>(false);
    lines->onObject = [onProgress, pinned](const QJsonObject &object) {
        if (object.contains(QStringLiteral("Pins")))
            *pinned = true;
        else if (onProgress && object.contains(QStringLiteral("Progress")))
            onProgress(nodeCount(object.value(QStringLiteral("Progress")), 0));
    };
    co_await postForLines(url, limits.value_or(m_limits.transfer), lines, std::move(shouldStop),
                          unsupportedText(QStringLiteral("pin/add")));
    // A stream can end without an error and without a Pins object. Such an answer does not prove
    // that the content is pinned, so it is raised as an error.
    if (!*pinned)
        throw NodeAnswerError(QStringLiteral("the daemon's pin/add answer names no pin"));
}

// Lists recursive pins only. Streaming is requested, but the answer is collected whole before it
// is parsed, and a node that ignores the flag is covered because cidsOfPinList reads both shapes.
QCoro::Task<QStringList> NodeApi::pinLs(std::optional<net::Limits> limits)
{
    const QUrl url = endpoint(QStringLiteral("pin/ls"), {{QStringLiteral("type"), QStringLiteral("recursive")},
                                                         {QStringLiteral("stream"), QStringLiteral("true")}});
    const net::Response answer = co_await call(url, limits.value_or(m_limits.transfer));
    co_return cidsOfPinList(answer.body);
}

// Returns false only when the node says the CID is not pinned; every other failure is raised, so a
// node that cannot be reached is not taken for a missing pin. Since only recursive pins are asked
// for, a block held merely through another pin does not count.
QCoro::Task<bool> NodeApi::isPinned(QString cid, std::optional<net::Limits> limits)
{
    const QUrl url = endpoint(QStringLiteral("pin/ls"), {{QStringLiteral("arg"), cid}, {QStringLiteral("type"), QStringLiteral("recursive")}});
    // This call has its own default limits of 5, 60 and 60 seconds instead of taking them from
    // m_limits.
    const net::Limits wait = limits.value_or(net::Limits{std::chrono::seconds(5), std::chrono::seconds(60), std::chrono::seconds(60)});
    const net::Response response = co_await net::send(rpcRequest(url, wait));
    // The node refuses a CID it does not hold pinned with an error message saying so.
    if (answerSays(response, QStringLiteral("not pinned")))
        co_return false;
    checked(response, url, wait, unsupportedText(QStringLiteral("pin/ls")));
    co_return true;
}

// Removing a pin that is already gone counts as success, so the call can be repeated. This test
// has to come before checked, which would raise the same answer as an error.
QCoro::Task<> NodeApi::pinRm(QString cid, std::optional<net::Limits> limits)
{
    const QUrl url = endpoint(QStringLiteral("pin/rm"), {{QStringLiteral("arg"), cid}});
    const net::Limits wait = limits.value_or(m_limits.transfer);
    const net::Response response = co_await net::send(rpcRequest(url, wait));
    // "not pinned or pinned indirectly": there is no pin of ours left to remove.
    if (answerSays(response, QStringLiteral("not pinned")))
        co_return;
    checked(response, url, wait);
}

// Returns one entry per pin under cidKey(cid): an empty text for a complete pin, otherwise the
// reason it is broken. verbose makes the node report complete pins too, so a caller can tell a
// checked pin from one that was not reported.
QCoro::Task<QHash<QByteArray, QString>> NodeApi::pinVerify(std::function<void(int)> onVerified,
                                                           std::function<bool()> shouldStop)
{
    const QUrl url = endpoint(QStringLiteral("pin/verify"), {{QStringLiteral("verbose"), QStringLiteral("true")}});
    auto results = std::make_shared<QHash<QByteArray, QString>>();
    auto lines = std::make_shared<LineSplitter>();
    lines->onObject = [results, onVerified](const QJsonObject &object) {
        const QString cid = object.value(QStringLiteral("Cid")).toString();
        if (cid.isEmpty())
            return;
        QString problem;
        // A missing Ok reads as false, so an unclear line counts as broken. The text comes from
        // the first bad node only, with a general one when that gives none, because an empty text
        // would mean a complete pin.
        if (!object.value(QStringLiteral("Ok")).toBool()) {
            const QJsonArray bad = object.value(QStringLiteral("BadNodes")).toArray();
            problem = bad.isEmpty() ? QString() : bad.first().toObject().value(QStringLiteral("Err")).toString();
            if (problem.isEmpty())
                problem = QStringLiteral("incomplete on the node");
        }
        results->insert(cidKey(cid), problem);
        // The count is the number of different pins so far; a pin reported twice replaces its
        // entry and does not raise it.
        if (onVerified)
            onVerified(int(results->size()));
    };
    co_await postForLines(url, m_limits.sweep, lines, std::move(shouldStop),
                          unsupportedText(QStringLiteral("pin/verify")));
    co_return *results;
}

// Returns how many blocks were removed, counting one for each object that has a Key. onRemoved
// gets the running total, so three such lines call it with 1, 2 and 3.
QCoro::Task<int> NodeApi::repoGc(std::function<void(int)> onRemoved, std::function<bool()> shouldStop)
{
    const QUrl url = endpoint(QStringLiteral("repo/gc"));
    auto removed = std::make_shared<int>(0);
    auto lines = std::make_shared<LineSplitter>();
    lines->onObject = [removed, onRemoved](const QJsonObject &object) {
        if (!object.contains(QStringLiteral("Key")))
            return;
        ++*removed;
        if (onRemoved)
            onRemoved(*removed);
    };
    co_await postForLines(url, m_limits.sweep, lines, std::move(shouldStop),
                          QStringLiteral("This IPFS node does not support freeing space (repo/gc)"));
    co_return *removed;
}

// Writes the archive to sink piece by piece as it arrives and returns the bytes written. sink is a
// plain pointer that is not owned here, so it must stay open and alive until the task ends. What
// was written before a failure stays in it; clearing that away is left to the caller.
QCoro::Task<qint64> NodeApi::dagExport(QString cid, QIODevice *sink, std::function<bool()> shouldStop,
                                       std::optional<net::Limits> limits)
{
    const QUrl url = endpoint(QStringLiteral("dag/export"), {{QStringLiteral("arg"), cid}});
    const net::Limits wait = limits.value_or(m_limits.transfer);
    auto written = std::make_shared<qint64>(0);
    auto writeFailed = std::make_shared<QString>();
    auto request = rpcRequest(url, wait);
    request.onBody = [sink, written, writeFailed, shouldStop](const QByteArray &piece) {
        if (shouldStop && shouldStop())
            return false;
        // A short write, as on a full disk, counts as a failure and ends the transfer, since going
        // on would leave a gap in the archive.
        if (sink->write(piece) != piece.size()) {
            *writeFailed = sink->errorString();
            return false;
        }
        *written += piece.size();
        return true;
    };
    const net::Response response = co_await net::send(std::move(request));
    // Looked at before the response, because the transfer was cut off on purpose and the failed
    // write is the cause worth reporting. It is an AppError and not a NodeError, as the node did
    // nothing wrong.
    if (!writeFailed->isEmpty())
        throw AppError(QStringLiteral("Cannot write the archive: %1").arg(*writeFailed));
    checked(response, url, wait, QStringLiteral("This IPFS node does not support exporting archives (dag/export)"));
    co_return *written;
}

// A key the config lacks gives a null value, while an answer without a Value member gives an
// undefined one. Other failures are raised.
QCoro::Task<QJsonValue> NodeApi::config(QString key, std::optional<net::Limits> limits)
{
    const QUrl url = endpoint(QStringLiteral("config"), {{QStringLiteral("arg"), key}});
    const net::Limits wait = limits.value_or(m_limits.brief);
    const net::Response response = co_await net::send(rpcRequest(url, wait));
    // A key the config does not have is an error answer saying so (500 from one node kind, 404
    // from another), not a failure of the node.
    if (answerSays(response, QStringLiteral("key has no attribute")))
        co_return QJsonValue(QJsonValue::Null);
    const net::Response answer = checked(response, url, wait, unsupportedText(QStringLiteral("config")));
    co_return objectOf(answer.body).value(QStringLiteral("Value"));
}

// Writes one config key. The value is sent as JSON text, and json=true has the node parse it, so
// true is stored as a boolean and not as a string.
QCoro::Task<> NodeApi::setConfig(QString key, QJsonValue value, std::optional<net::Limits> limits)
{
    // QJsonDocument holds only arrays and objects, so the value is wrapped in an array. true
    // becomes [true], 6 bytes, and taking 4 bytes from position 1 leaves true; a string keeps its
    // quotes.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The value alone, without the array that let QJsonDocument write a scalar.
    const QString text = QString::fromUtf8(json.mid(1, json.size() - 2));
    // The two arg items are told apart by their order alone: the key first, then the value.
    const QUrl url = endpoint(QStringLiteral("config"), {{QStringLiteral("arg"), key},
                                                          {QStringLiteral("arg"), text},
                                                          {QStringLiteral("json"), QStringLiteral("true")}});
    const net::Limits wait = limits.value_or(m_limits.brief);
    checked(co_await net::send(rpcRequest(url, wait)), url, wait, unsupportedText(QStringLiteral("config")));
}

}  // namespace kolvex
