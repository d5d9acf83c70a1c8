#include "archive/archive_client.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <memory>

#include "ipfs/cid.h"
#include "net/http.h"
#include "net/http_error.h"

namespace kolvex {

namespace {

QJsonObject objectOf(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object();
}

// The daemon's streamed answers: one JSON object per line; an error in the stream comes as an
// object with "Type":"error".
struct LineSplitter {
    QByteArray buffer;
    std::function<void(const QJsonObject &)> onObject;
    QString error;

    void feed(const QByteArray &piece, bool flush)
    {
        buffer += piece;
        qsizetype newline;
        while ((newline = buffer.indexOf('\n')) >= 0) {
            take(buffer.left(newline));
            buffer.remove(0, newline + 1);
        }
        if (flush && !buffer.trimmed().isEmpty()) {
            take(buffer);
            buffer.clear();
        }
    }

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

bool unsupported(const net::Response &response)
{
    return response.answered() && (response.status == 404 || response.status == 405);
}

// POSTs to url and hands the answer's JSON lines to lines as they arrive; shouldStop() ends the
// stream early. A node without the call raises UnsupportedCallError(unsupportedText).
QCoro::Task<> postForLines(QUrl url, net::Limits limits, std::shared_ptr<LineSplitter> lines,
                           std::function<bool()> shouldStop, QString unsupportedText)
{
    auto request = net::Request::post(url, "application/octet-stream", {}).withLimits(limits);
    request.onBody = [lines, shouldStop](const QByteArray &piece) {
        if (shouldStop && shouldStop())
            return false;
        lines->feed(piece, false);
        return true;
    };
    const net::Response response = co_await net::send(std::move(request));
    if (unsupported(response))
        throw UnsupportedCallError(unsupportedText);
    net::successOrThrow(response, url, limits);
    lines->feed({}, true);
    if (!lines->error.isEmpty())
        throw AppError(lines->error);
}

}  // namespace

qint64 jsonCount(const QByteArray &object, const char *key, qint64 fallback)
{
    const QJsonValue value = objectOf(object).value(QLatin1String(key));
    if (value.isDouble())
        return qint64(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

ArchiveClient::ArchiveClient(QUrl daemonApiUrl, std::chrono::milliseconds longWait)
    : m_daemonApiUrl(std::move(daemonApiUrl)), m_longWait(longWait)
{
}

QUrl ArchiveClient::endpoint(const QString &path, const QList<std::pair<QString, QString>> &query) const
{
    QUrl url = m_daemonApiUrl;
    QString base = url.path();
    if (!base.endsWith(u'/'))
        base += u'/';
    url.setPath(base + QStringLiteral("api/v0/") + path);
    QUrlQuery q;
    for (const auto &[key, value] : query)
        q.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    if (!q.isEmpty())
        url.setQuery(q);
    return url;
}

QCoro::Task<RepoStat> ArchiveClient::repoStat(bool sizeOnly)
{
    QList<std::pair<QString, QString>> query;
    if (sizeOnly)
        query.append({QStringLiteral("size-only"), QStringLiteral("true")});
    const QUrl url = endpoint(QStringLiteral("repo/stat"), query);
    const net::Limits limits{std::chrono::seconds(5), m_longWait, m_longWait};
    auto request = net::Request::post(url, "application/octet-stream", {}).withLimits(limits);
    const net::Response response = co_await net::send(std::move(request));
    if (unsupported(response))
        throw UnsupportedCallError(QStringLiteral("This IPFS node does not report its storage (repo/stat)"));
    net::successOrThrow(response, url, limits);
    RepoStat stat;
    stat.size = jsonCount(response.body, "RepoSize", -1);
    if (stat.size < 0)
        throw AppError(QStringLiteral("the daemon's repo/stat answer has no RepoSize"));
    // A size-only answer leaves the count at zero: it was not counted.
    stat.objects = sizeOnly ? -1 : jsonCount(response.body, "NumObjects", -1);
    co_return stat;
}

QCoro::Task<int> ArchiveClient::collectGarbage(std::function<void(int removed)> onRemoved,
                                               std::function<bool()> shouldStop)
{
    const QUrl url = endpoint(QStringLiteral("repo/gc"), {});
    const net::Limits limits{std::chrono::seconds(5), m_longWait, m_longWait};
    auto removed = std::make_shared<int>(0);
    auto lines = std::make_shared<LineSplitter>();
    lines->onObject = [removed, onRemoved](const QJsonObject &object) {
        if (!object.contains(QStringLiteral("Key")))
            return;
        ++*removed;
        if (onRemoved)
            onRemoved(*removed);
    };
    co_await postForLines(url, limits, lines, std::move(shouldStop), QStringLiteral("This IPFS node does not support freeing space (repo/gc)"));
    co_return *removed;
}

QCoro::Task<QHash<QByteArray, QString>> ArchiveClient::verifyPins(std::function<void(int verified)> onVerified,
                                                                  std::function<bool()> shouldStop)
{
    const QUrl url = endpoint(QStringLiteral("pin/verify"), {{QStringLiteral("verbose"), QStringLiteral("true")}});
    const net::Limits limits{std::chrono::seconds(5), m_longWait, m_longWait};
    auto results = std::make_shared<QHash<QByteArray, QString>>();
    auto lines = std::make_shared<LineSplitter>();
    lines->onObject = [results, onVerified](const QJsonObject &object) {
        const QString cid = object.value(QStringLiteral("Cid")).toString();
        if (cid.isEmpty())
            return;
        QString problem;
        if (!object.value(QStringLiteral("Ok")).toBool()) {
            const QJsonArray bad = object.value(QStringLiteral("BadNodes")).toArray();
            problem = bad.isEmpty() ? QStringLiteral("incomplete on the node")
                                    : bad.first().toObject().value(QStringLiteral("Err")).toString();
            if (problem.isEmpty())
                problem = QStringLiteral("incomplete on the node");
        }
        results->insert(cidKey(cid), problem);
        if (onVerified)
            onVerified(int(results->size()));
    };
    co_await postForLines(url, limits, lines, std::move(shouldStop), QStringLiteral("This IPFS node does not support pin/verify"));
    co_return *results;
}

QCoro::Task<bool> ArchiveClient::isPinned(QString cid)
{
    const QUrl url = endpoint(QStringLiteral("pin/ls"),
                              {{QStringLiteral("arg"), cid}, {QStringLiteral("type"), QStringLiteral("recursive")}});
    const net::Limits limits{std::chrono::seconds(5), std::chrono::seconds(60), std::chrono::seconds(60)};
    auto request = net::Request::post(url, "application/octet-stream", {}).withLimits(limits);
    const net::Response response = co_await net::send(std::move(request));
    if (unsupported(response))
        throw UnsupportedCallError(QStringLiteral("This IPFS node does not support pin/ls"));
    // The daemon refuses a CID it does not hold pinned with an error message saying so.
    if (response.answered() && response.status == 500 &&
        net::serverMessage(response.body).contains(QStringLiteral("not pinned"), Qt::CaseInsensitive))
        co_return false;
    net::successOrThrow(response, url, limits);
    co_return true;
}

QCoro::Task<qint64> ArchiveClient::exportCar(QString cid, QIODevice *sink, std::function<bool()> shouldStop)
{
    const QUrl url = endpoint(QStringLiteral("dag/export"), {{QStringLiteral("arg"), cid}});
    const net::Limits limits{std::chrono::seconds(5), std::chrono::seconds(120), std::chrono::seconds(120)};
    auto written = std::make_shared<qint64>(0);
    auto writeFailed = std::make_shared<QString>();
    auto request = net::Request::post(url, "application/octet-stream", {}).withLimits(limits);
    request.onBody = [sink, written, writeFailed, shouldStop](const QByteArray &piece) {
        if (shouldStop && shouldStop())
            return false;
        if (sink->write(piece) != piece.size()) {
            *writeFailed = sink->errorString();
            return false;
        }
        *written += piece.size();
        return true;
    };
    const net::Response response = co_await net::send(std::move(request));
    if (!writeFailed->isEmpty())
        throw AppError(QStringLiteral("Cannot write the archive: %1").arg(*writeFailed));
    if (unsupported(response))
        throw UnsupportedCallError(QStringLiteral("This IPFS node does not support exporting archives (dag/export)"));
    if (response.answered() && !response.succeeded())
        throw NodeRefusalError(net::failureText(response, url, limits));
    net::successOrThrow(response, url, limits);
    co_return *written;
}

}  // namespace kolvex
