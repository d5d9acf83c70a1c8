#pragma once

// The one gateway to the node's RPC API: it knows the address, builds every endpoint,
// sends through the app's HTTP layer and reads the answers of every node kind this app meets
// (numbers as JSON text, [] or null for "none", any multibase of a CID) into typed values.
// The supervisor, the pin pipeline and the archive call the node through it and nothing else.

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "net/http.h"
#include "net/http_error.h"
#include "util/app_error.h"

class QIODevice;

namespace kolvex {

// A call the node could not answer or answered with an error status. The text is the HTTP
// layer's failure text; the node's own {"Message", "Code", "Type"} are kept apart for callers
// that act on them.
class NodeError : public HttpError {
public:
    struct Details {
        int status = 0;           // HTTP status; 0 when nothing was answered
        int networkError = 0;     // QNetworkReply::NetworkError of a transport failure
        QString nodeMessage;      // "Message" of the node's error object, or its plain-text answer
        int nodeCode = -1;        // "Code"; -1 when absent
        QString nodeType;         // "Type", normally "error"
    };
    NodeError(const QString &text, Details details);

    const Details &details() const { return m_details; }
    bool answered() const { return m_details.status != 0; }
    // Nothing listens on the API port: the daemon is gone.
    bool refused() const;

private:
    Details m_details;
};

// The node answered 404 or 405: it does not have the call.
class UnsupportedCallError : public NodeError {
public:
    UnsupportedCallError(const QString &text, Details details) : NodeError(text, std::move(details)) {}
};

// The node answered, but with something the call cannot use: an unexpected status or shape.
class NodeAnswerError : public AppError {
public:
    using AppError::AppError;
};

struct RepoStat {
    qint64 size = 0;      // RepoSize, bytes
    qint64 objects = -1;  // NumObjects; -1 when the answer does not count them (size-only)
};

struct NodeIdentity {
    QString peerId;
    QStringList addresses;  // listen multiaddrs, each ending in /p2p/{peerId}
    QString agentVersion;
};

struct SwarmPeer {
    QString peerId;
    QString address;  // the connection's remote multiaddr
};

struct NodeLimits {
    // Quick questions: version, id, swarm, config.
    net::Limits brief{std::chrono::seconds(3), std::chrono::seconds(5), std::chrono::seconds(5)};
    // Calls that move or hash data: add, pin/*.
    net::Limits transfer{std::chrono::seconds(10), std::chrono::seconds(120), std::chrono::seconds(120)};
    // Calls that walk the whole repository: repo/gc, pin/verify, repo/stat with its count.
    net::Limits sweep{std::chrono::seconds(5), std::chrono::minutes(10), std::chrono::minutes(10)};
};

class NodeApi : public QObject {
    Q_OBJECT

public:
    // apiUrl: "http://host:port" (a path prefix, if any, is kept before the RPC path).
    explicit NodeApi(QUrl apiUrl, NodeLimits limits = {}, QObject *parent = nullptr);

    static QUrl apiUrlOf(const QString &host, quint16 port);

    const QUrl &apiUrl() const { return m_apiUrl; }
    // "127.0.0.1:5001", as the panel and the banners show it.
    QString address() const { return m_apiUrl.authority(); }
    const NodeLimits &limits() const { return m_limits; }
    // The URL of one RPC call with its query, every value percent-encoded so that no text can add
    // parameters of its own. The one place that spells the RPC path.
    QUrl endpoint(const QString &call, const QList<std::pair<QString, QString>> &query = {}) const;

    // Each call raises NodeError (UnsupportedCallError for a node without it) when it fails;
    // limits default to the kind of call's (NodeLimits).
    // The node's version text; empty when the answer names none.
    QCoro::Task<QString> version(std::optional<net::Limits> limits = std::nullopt);
    QCoro::Task<NodeIdentity> id(std::optional<net::Limits> limits = std::nullopt);
    QCoro::Task<QList<SwarmPeer>> swarmPeers(std::optional<net::Limits> limits = std::nullopt);
    QCoro::Task<> swarmConnect(QString multiaddr, std::optional<net::Limits> limits = std::nullopt);
    QCoro::Task<RepoStat> repoStat(bool sizeOnly, std::optional<net::Limits> limits = std::nullopt);
    // Adds one file as CIDv1 (raw leaves) and gives the node's CID text, which may be in any
    // multibase (compare with sameCid). An answer other than 200 with a readable CID raises
    // NodeAnswerError.
    QCoro::Task<QString> add(QString fileName, QByteArray content, std::optional<net::Limits> limits = std::nullopt);
    // Pins a CID, fetching what the node lacks from its peers; onProgress gets the node's count
    // of blocks fetched so far as it streams; shouldStop() ends the call (raising).
    QCoro::Task<> pinAdd(QString cid, std::function<void(qint64 blocks)> onProgress = {},
                         std::function<bool()> shouldStop = {}, std::optional<net::Limits> limits = std::nullopt);
    // The CIDs pinned recursively, as the node writes them.
    QCoro::Task<QStringList> pinLs(std::optional<net::Limits> limits = std::nullopt);
    // Whether cid is pinned recursively (a node that refuses a CID it does not hold says "not
    // pinned" in an error answer: that is a no).
    QCoro::Task<bool> isPinned(QString cid, std::optional<net::Limits> limits = std::nullopt);
    // Removes a recursive pin; a CID that is not pinned is no failure (the pin is gone).
    QCoro::Task<> pinRm(QString cid, std::optional<net::Limits> limits = std::nullopt);
    // Every recursive pin the node verified, by cidKey: empty text when all its blocks are
    // there, else what is wrong. onVerified gets the count so far.
    QCoro::Task<QHash<QByteArray, QString>> pinVerify(std::function<void(int verified)> onVerified = {},
                                                      std::function<bool()> shouldStop = {});
    // Removes every block no pin needs; onRemoved gets the count so far. Gives the count.
    QCoro::Task<int> repoGc(std::function<void(int removed)> onRemoved = {}, std::function<bool()> shouldStop = {});
    // Streams the CAR of cid into sink; gives the bytes written. A sink that refuses a write
    // raises AppError with the sink's error text.
    QCoro::Task<qint64> dagExport(QString cid, QIODevice *sink, std::function<bool()> shouldStop = {},
                                  std::optional<net::Limits> limits = std::nullopt);
    // The value of one config key (dotted, "Peering.Peers"); Null when the node has none.
    QCoro::Task<QJsonValue> config(QString key, std::optional<net::Limits> limits = std::nullopt);
    // Sets one config key to a JSON value.
    QCoro::Task<> setConfig(QString key, QJsonValue value, std::optional<net::Limits> limits = std::nullopt);

    // A caller met a refused connection: the daemon is gone.
    void noteUnreachable(const QString &error) { emit unreachable(error); }

signals:
    void unreachable(const QString &error);

private:
    QUrl m_apiUrl;
    NodeLimits m_limits;
};

// ---- answer shapes (pure; both node kinds) ----

// A number given either as a JSON number or as a text ("1234"); fallback otherwise.
qint64 nodeCount(const QJsonValue &value, qint64 fallback = -1);
// The CID of an add answer: the first line's "Hash" (absent and null give empty text). Raises
// the JSON decoder's errors for anything but an object.
QString cidOfAddAnswer(const QByteArray &body);
// The CIDs of a pin/ls answer: one {"Cid", "Type"} object per line (stream=true), or one
// {"Keys": {cid: {"Type"}}} object. Raises on any other shape.
QStringList cidsOfPinList(const QByteArray &body);
RepoStat repoStatOfAnswer(const QByteArray &body, bool sizeOnly);
NodeIdentity identityOfAnswer(const QByteArray &body);
QList<SwarmPeer> peersOfAnswer(const QByteArray &body);
// The node's {"Message", "Code", "Type"} of an error answer (Message also from a short plain
// text); fields it lacks stay empty.
NodeError::Details detailsOfFailure(const net::Response &response);

}  // namespace kolvex
