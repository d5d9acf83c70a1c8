#pragma once

// The daemon calls behind storage, verify and export: repo/stat, repo/gc, pin/verify (with
// pin/ls per CID where a node lacks it) and dag/export streamed into a file.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>

#include "net/http_error.h"
#include "util/app_error.h"

class QIODevice;

namespace kolvex {

// The node answered 404 or 405: it does not have the call.
class UnsupportedCallError : public AppError {
public:
    using AppError::AppError;
};

// The node answered the call with an error status (a CID it does not have, say): an answer about
// that call, not a sign of the node going away.
class NodeRefusalError : public HttpError {
public:
    using HttpError::HttpError;
};

struct RepoStat {
    qint64 size = 0;      // RepoSize, bytes
    qint64 objects = -1;  // NumObjects; -1 when the answer does not count them (size-only)
};

class ArchiveClient {
public:
    explicit ArchiveClient(QUrl daemonApiUrl, std::chrono::milliseconds longWait = std::chrono::minutes(10));

    QCoro::Task<RepoStat> repoStat(bool sizeOnly);
    // Removes every block no pin needs; onRemoved gets the count so far after each removed
    // block the daemon reports; shouldStop() ends the stream (raising HttpError), which also
    // stops the daemon's sweep. Gives the number removed.
    QCoro::Task<int> collectGarbage(std::function<void(int removed)> onRemoved = {},
                                    std::function<bool()> shouldStop = {});
    // Every recursive pin the daemon verified, by cidKey: empty text when all its blocks are
    // there, else what is wrong. onVerified gets the count so far; shouldStop() ends the
    // stream (raising). Raises UnsupportedCallError when the node has no pin/verify.
    QCoro::Task<QHash<QByteArray, QString>> verifyPins(std::function<void(int verified)> onVerified = {},
                                                       std::function<bool()> shouldStop = {});
    // Whether the daemon holds cid pinned (pin/ls?arg=).
    QCoro::Task<bool> isPinned(QString cid);
    // Streams dag/export of cid into sink; stops (raising HttpError) when shouldStop() holds
    // between pieces. Raises NodeRefusalError for an error status. Gives the bytes written.
    QCoro::Task<qint64> exportCar(QString cid, QIODevice *sink, std::function<bool()> shouldStop = {});

    const QUrl &daemonApiUrl() const { return m_daemonApiUrl; }

private:
    QUrl endpoint(const QString &path, const QList<std::pair<QString, QString>> &query) const;

    QUrl m_daemonApiUrl;
    std::chrono::milliseconds m_longWait;
};

// Parses a number the daemon gave either as a JSON number or as a text ("1234").
qint64 jsonCount(const QByteArray &object, const char *key, qint64 fallback = -1);

}  // namespace kolvex
