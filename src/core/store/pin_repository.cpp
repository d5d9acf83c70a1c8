#include "store/pin_repository.h"

#include "store/database.h"
#include "store/sqlite_statement.h"
#include "util/logging.h"

#include <sqlite3.h>

namespace kolvex {
namespace {

nlohmann::ordered_json columnValue(const Statement &s, int column)
{
    switch (s.columnType(column)) {
    case SQLITE_NULL:
        return nullptr;
    case SQLITE_INTEGER:
        return s.columnInt64(column);
    case SQLITE_FLOAT:
        return s.columnDouble(column);
    case SQLITE_BLOB: {
        // Bytes stay bytes: a blob never passes for a text column.
        const QByteArray bytes = s.columnBlob(column);
        return nlohmann::ordered_json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    default:
        return s.columnText(column).toStdString();
    }
}

Pin readRow(const Statement &s)
{
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (int c = 0; c < s.columnCount(); ++c)
        row[s.columnName(c).toStdString()] = columnValue(s, c);
    return Pin::fromMap(row);
}

// The text of a column of the current row whatever its type, for naming a row in the log.
QString columnAsText(const Statement &s, const char *name)
{
    for (int c = 0; c < s.columnCount(); ++c) {
        if (s.columnName(c) == QLatin1String(name))
            return s.isNull(c) ? QStringLiteral("<null>") : s.columnText(c);
    }
    return QStringLiteral("<none>");
}

struct ReadRows {
    QList<Pin> pins;
    int skipped = 0;
};

std::optional<QString> jsonText(const nlohmann::ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

}  // namespace

QCoro::Task<QList<Pin>> PinRepository::getAll()
{
    auto work = [](sqlite3 *c) {
        auto s = Statement::cached(c, "SELECT * FROM pins");
        ReadRows rows;
        while (s.step()) {
            try {
                rows.pins.append(readRow(s));
            } catch (const AppError &e) {
                ++rows.skipped;
                qCWarning(lcStore).noquote() << QStringLiteral("Skipping the pin row nft_id %1, asset_url %2: %3")
                                            .arg(columnAsText(s, "nft_id"), columnAsText(s, "asset_url"), e.message());
            }
        }
        return rows;
    };
    ReadRows rows = co_await m_database.run(std::move(work));
    m_skippedRows = rows.skipped;
    co_return std::move(rows.pins);
}

QCoro::Task<std::optional<Pin>> PinRepository::getOne(QString nftId, QString assetUrl)
{
    auto work = [nftId, assetUrl](sqlite3 *c) -> std::optional<Pin> {
        auto s = Statement::cached(c, "SELECT * FROM pins WHERE nft_id = ? AND asset_url = ? LIMIT 1");
        s.bind(1, nftId).bind(2, assetUrl);
        if (!s.step())
            return std::nullopt;
        return readRow(s);
    };
    co_return co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::upsert(Pin pin)
{
    const auto row = pin.toMap();
    auto work = [row](sqlite3 *c) {
        auto s = Statement::cached(c,
                    "INSERT OR REPLACE INTO pins (nft_id, asset_url, cid, pinned_at, status, error_message) "
                    "VALUES (?, ?, ?, ?, ?, ?)");
        int i = 1;
        for (const auto &[key, value] : row.items())
            s.bind(i++, jsonText(value));
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::updateStatus(QString nftId, QString assetUrl, PinStatus status)
{
    const std::optional<QString> pinnedAt =
        status == PinStatus::pinned ? std::optional<QString>(DateTime::now().toText()) : std::nullopt;
    auto work = [=](sqlite3 *c) {
        auto s = Statement::cached(c,
                    "UPDATE pins SET status = ?, pinned_at = ?, error_message = NULL "
                    "WHERE nft_id = ? AND asset_url = ?");
        s.bind(1, pinStatusName(status)).bind(2, pinnedAt).bind(3, nftId).bind(4, assetUrl);
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::updateCidAndMarkPinned(QString nftId, QString assetUrl, QString cid)
{
    const QString pinnedAt = DateTime::now().toText();
    auto work = [=](sqlite3 *c) {
        auto s = Statement::cached(c,
                    "UPDATE pins SET cid = ?, status = 'pinned', pinned_at = ?, error_message = NULL "
                    "WHERE nft_id = ? AND asset_url = ?");
        s.bind(1, cid).bind(2, pinnedAt).bind(3, nftId).bind(4, assetUrl);
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::updateError(QString nftId, QString assetUrl, QString message)
{
    auto work = [=](sqlite3 *c) {
        auto s = Statement::cached(c,
                    "UPDATE pins SET status = 'error', pinned_at = NULL, error_message = ? "
                    "WHERE nft_id = ? AND asset_url = ?");
        s.bind(1, message).bind(2, nftId).bind(3, assetUrl);
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::resetAll()
{
    auto work = [](sqlite3 *c) {
        auto s = Statement::cached(c, "UPDATE pins SET status = 'pending', pinned_at = NULL, error_message = NULL");
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<qint64> PinRepository::countByStatus(PinStatus status)
{
    auto work = [status](sqlite3 *c) -> qint64 {
        auto s = Statement::cached(c, "SELECT COUNT(*) as c FROM pins WHERE status = ?");
        s.bind(1, pinStatusName(status));
        if (!s.step())
            return 0;
        return s.columnInt64(0);
    };
    co_return co_await m_database.run(std::move(work));
}

QCoro::Task<int> PinRepository::returnMissingToPending(std::function<bool(const QString &cid)> stillHeld)
{
    auto work = [stillHeld = std::move(stillHeld)](sqlite3 *c) -> int {
        Transaction transaction(c);
        QList<std::pair<QString, QString>> missing;
        {
            auto s = Statement::cached(c, "SELECT nft_id, asset_url, cid FROM pins WHERE status = 'pinned'");
            while (s.step()) {
                if (!stillHeld(s.columnText(2)))
                    missing.append({s.columnText(0), s.columnText(1)});
            }
        }
        auto update = Statement::cached(c,
                         "UPDATE pins SET status = 'pending', pinned_at = NULL, error_message = NULL "
                         "WHERE nft_id = ? AND asset_url = ? AND status = 'pinned'");
        for (const auto &[nftId, assetUrl] : missing) {
            update.bind(1, nftId).bind(2, assetUrl);
            update.run();
            update.reset();
        }
        transaction.commit();
        return int(missing.size());
    };
    co_return co_await m_database.run(std::move(work));
}

}  // namespace kolvex
