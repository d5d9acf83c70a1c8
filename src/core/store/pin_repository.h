#pragma once

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "store/pin.h"

namespace kolvex {

class Database;

// The only code that reads or writes pins. Each call is one awaited job on the database's
// worker; the only state kept is the skipped-row count of the last getAll(). The database
// outlives the repository.
class PinRepository {
public:
    explicit PinRepository(Database &database) : m_database(database) {}

    // Every row that can be read. A row with a value of the wrong SQLite type in one of its
    // columns (written by something other than this app) is skipped with a warning naming its
    // key and counted in skippedRowCount(), so one bad row never hides the others.
    // The texts of a row equal to those of the row of like at the same place (the rows as the
    // caller last read or wrote them, in table order) are that row's, shared, not copies: a
    // large collection's rows are held once however often they are read back.
    QCoro::Task<QList<Pin>> getAll(QList<Pin> like = {});
    // Rows the last getAll() skipped; 0 before the first.
    int skippedRowCount() const { return m_skippedRows; }
    QCoro::Task<std::optional<Pin>> getOne(QString nftId, QString assetUrl);
    QCoro::Task<> upsert(Pin pin);
    // Writes every row as pending with its CID (and no date-time or error), in one transaction
    // and in list order, except that a row already pinned is left as it is. A later row with
    // the same key wins. On a failure nothing of the batch is written.
    QCoro::Task<> writePending(QList<Pin> rows);
    // Writes a pending row for each asset that has no row yet, in one transaction and in list
    // order; a row that exists keeps all it holds (a pin, a recorded failure). Returns the rows
    // written, as written.
    QCoro::Task<QList<Pin>> insertMissing(QList<Pin> rows);
    QCoro::Task<> updateStatus(QString nftId, QString assetUrl, PinStatus status);
    QCoro::Task<> updateCidAndMarkPinned(QString nftId, QString assetUrl, QString cid);
    // Pinned now, its bytes from source (with why the CDN's copy was not used, for the network);
    // a non-empty cid replaces the row's.
    QCoro::Task<> markPinned(QString nftId, QString assetUrl, PinSource source, QString cid = {},
                             std::optional<QString> note = std::nullopt);
    // Whether a pinned row holds this CID text.
    QCoro::Task<bool> isCidPinned(QString cid);
    QCoro::Task<> updateError(QString nftId, QString assetUrl, QString message);
    // Records why an action on the row failed without changing its status (an unpin the daemon
    // refused leaves a pinned row pinned, saying so).
    QCoro::Task<> noteFailure(QString nftId, QString assetUrl, QString message);
    QCoro::Task<> resetAll();
    QCoro::Task<qint64> countByStatus(PinStatus status);
    // Sets every `pinned` row whose CID stillHeld rejects back to `pending`, in one transaction
    // (stillHeld runs on the database worker); returns how many rows changed.
    QCoro::Task<int> returnMissingToPending(std::function<bool(const QString &cid)> stillHeld);

private:
    Database &m_database;
    int m_skippedRows = 0;
};

}  // namespace kolvex
