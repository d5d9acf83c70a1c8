/*
 * Stores the state of remote pins in the remote_pins table and reads it back. Each method packs
 * its SQL into a function that owns its arguments and awaits m_database.run(), which hands it the
 * SQLite connection. The batch writes, save() and erase(), run in one transaction. Reading and
 * writing share one column list, whose order ties the methods together.
 */
#include "replication/remote_pin_repository.h"

#include "store/database.h"
#include "store/sqlite_statement.h"

#include <sqlite3.h>

namespace kolvex {
namespace {

// The order is a contract: readRow() reads these columns by position from 0, and save() binds them
// by position from 1. request_id, for instance, is column 4 there and parameter 5 here. A new
// column needs a change in both, and one more "?" in save().
#define REMOTE_PIN_COLUMNS \
    "service_id, nft_id, asset_url, cid, request_id, status, reason, next_check_at, stable_checks, requesting"

RemotePinRow readRow(const Statement &s)
{
    RemotePinRow row;
    row.serviceId = s.columnText(0);
    row.nftId = s.columnText(1);
    row.assetUrl = s.columnText(2);
    row.cid = s.columnText(3);
    row.requestId = s.isNull(4) ? QString() : s.columnText(4);
    // A status this app did not write reads as queued: it is asked about again.
    row.status = remoteStatusOf(s.columnText(5)).value_or(RemoteStatus::queued);
    row.reason = s.isNull(6) ? QString() : s.columnText(6);
    row.nextCheckAt = s.columnInt64(7);
    row.stableChecks = int(s.columnInt64(8));
    row.requesting = s.columnInt64(9) != 0;
    return row;
}

// Empty text is stored as NULL, and readRow() turns NULL back into an empty string, so a row
// survives the round trip.
std::optional<QString> nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

QCoro::Task<QList<RemotePinRow>> RemotePinRepository::rows(QString serviceId)
{
    auto work = [serviceId = std::move(serviceId)](sqlite3 *c) {
        QList<RemotePinRow> rows;
        auto s = serviceId.isEmpty()
                     ? Statement::cached(c, "SELECT " REMOTE_PIN_COLUMNS " FROM remote_pins")
                     : Statement::cached(c, "SELECT " REMOTE_PIN_COLUMNS " FROM remote_pins WHERE service_id = ?");
        // Only the second statement has a parameter, so binding must follow the same condition
        // that chose the SQL.
        if (!serviceId.isEmpty())
            s.bind(1, serviceId);
        while (s.step())
            rows.append(readRow(s));
        return rows;
    };
    co_return co_await m_database.run(std::move(work));
}

QCoro::Task<> RemotePinRepository::save(QList<RemotePinRow> rows)
{
    if (rows.isEmpty())
        co_return;
    // The rows are moved into the function because it outlives this call's arguments if the
    // coroutine is suspended or destroyed.
    auto work = [rows = std::move(rows)](sqlite3 *c) {
        Transaction transaction(c);
        // REPLACE rewrites the whole row, so callers must pass complete rows: a field left at its
        // default overwrites the stored value.
        auto s = Statement::cached(c, "INSERT OR REPLACE INTO remote_pins (" REMOTE_PIN_COLUMNS
                                      ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const RemotePinRow &row : rows) {
            s.bind(1, row.serviceId).bind(2, row.nftId).bind(3, row.assetUrl).bind(4, row.cid);
            s.bind(5, nullIfEmpty(row.requestId)).bind(6, remoteStatusName(row.status));
            s.bind(7, nullIfEmpty(row.reason)).bind(8, std::int64_t(row.nextCheckAt));
            s.bind(9, std::int64_t(row.stableChecks)).bind(10, std::int64_t(row.requesting ? 1 : 0));
            s.run();
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the next row depends on this.
            s.reset();
        }
        transaction.commit();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<> RemotePinRepository::erase(QList<RemotePinRow> rows)
{
    if (rows.isEmpty())
        co_return;
    auto work = [rows = std::move(rows)](sqlite3 *c) {
        Transaction transaction(c);
        // Only these three fields select the row, so an outdated copy still deletes it, and a row
        // that does not exist is no error.
        auto s = Statement::cached(c, "DELETE FROM remote_pins WHERE service_id = ? AND nft_id = ? AND asset_url = ?");
        for (const RemotePinRow &row : rows) {
            s.bind(1, row.serviceId).bind(2, row.nftId).bind(3, row.assetUrl);
            s.run();
            s.reset();
        }
        transaction.commit();
    };
    co_await m_database.run(std::move(work));
}

// Unlike in rows(), an empty id does not mean every service here: it is compared like any other
// value. A single DELETE is atomic in SQLite, so no explicit transaction is needed.
QCoro::Task<> RemotePinRepository::eraseService(QString serviceId)
{
    auto work = [serviceId = std::move(serviceId)](sqlite3 *c) {
        auto s = Statement::cached(c, "DELETE FROM remote_pins WHERE service_id = ?");
        s.bind(1, serviceId);
        s.run();
    };
    co_await m_database.run(std::move(work));
}

}  // namespace kolvex
