#include "store/pin_repository.h"

#include <algorithm>

#include "store/database.h"
#include "store/sqlite_statement.h"
#include "util/logging.h"

#include <sqlite3.h>

namespace kolvex {
namespace {

// The columns every read selects, in this order (readPin reads them by position).
#define PIN_COLUMNS "nft_id, asset_url, cid, pinned_at, status, error_message, source, source_note"

[[noreturn]] void notText(const char *column)
{
    throw AppError(QStringLiteral("Pin row: \"%1\" is not a text").arg(QLatin1String(column)));
}

QString requiredText(const Statement &s, int column, const char *name)
{
    if (s.columnType(column) != SQLITE_TEXT)
        notText(name);
    return s.columnText(column);
}

// A text column that may be NULL; any other type is refused.
std::optional<QString> optionalText(const Statement &s, int column, const char *name)
{
    const int type = s.columnType(column);
    if (type == SQLITE_NULL)
        return std::nullopt;
    if (type != SQLITE_TEXT)
        notText(name);
    return s.columnText(column);
}

PinStatus statusOf(const Statement &s, int column)
{
    // Only the exact texts count; anything else (another case, a blob, a number) is pending.
    if (s.columnType(column) != SQLITE_TEXT)
        return PinStatus::pending;
    const QByteArrayView text = s.columnUtf8(column);
    if (text == "pinned")
        return PinStatus::pinned;
    if (text == "error")
        return PinStatus::error;
    return PinStatus::pending;
}

bool textEquals(const Statement &s, int column, const QString *text)
{
    return text && s.columnType(column) == SQLITE_TEXT
           && QAnyStringView::equal(QUtf8StringView(s.columnUtf8(column)), *text);
}

// A text column, as the first of the given texts equal to it (shared, no copy).
QString requiredText(const Statement &s, int column, const char *name, const QString *equal,
                     const QString *orEqual = nullptr)
{
    if (textEquals(s, column, equal))
        return *equal;
    if (textEquals(s, column, orEqual))
        return *orEqual;
    return requiredText(s, column, name);
}

// The current row of a SELECT PIN_COLUMNS, with the rules of Pin::fromMap: nft_id, asset_url
// and cid must be texts, pinned_at and error_message texts or NULL (an unparsable pinned_at
// reads as none), an unknown status reads as pending. Texts equal to like's are like's; an
// nftId equal to the previous row's is that row's (an owner's rows come one after another).
Pin readPin(const Statement &s, const Pin *like = nullptr, const Pin *previous = nullptr)
{
    Pin pin;
    pin.nftId = requiredText(s, 0, "nft_id", previous ? &previous->nftId : nullptr, like ? &like->nftId : nullptr);
    pin.assetUrl = requiredText(s, 1, "asset_url", like ? &like->assetUrl : nullptr);
    pin.cid = requiredText(s, 2, "cid", like ? &like->cid : nullptr);
    if (const auto pinnedAt = optionalText(s, 3, "pinned_at"))
        pin.pinnedAt = DateTime::parse(*pinnedAt);
    pin.status = statusOf(s, 4);
    pin.errorMessage = optionalText(s, 5, "error_message");
    // Only this app writes these; anything unreadable counts as not known.
    if (s.columnType(6) == SQLITE_TEXT)
        pin.source = pinSourceOf(s.columnText(6));
    if (s.columnType(7) == SQLITE_TEXT)
        pin.sourceNote = s.columnText(7);
    return pin;
}

// The text of a column of the current row whatever its type, for naming a row in the log.
QString columnAsText(const Statement &s, int column)
{
    return s.isNull(column) ? QStringLiteral("<null>") : s.columnText(column);
}

struct ReadRows {
    QList<Pin> pins;
    int skipped = 0;
};

}  // namespace

QCoro::Task<QList<Pin>> PinRepository::getAll(QList<Pin> like)
{
    auto work = [like = std::move(like)](sqlite3 *c) {
        ReadRows rows;
        // The list is kept for as long as the rows are shown: no room to spare in it.
        auto count = Statement::cached(c, "SELECT count(*) FROM pins");
        if (count.step())
            rows.pins.reserve(count.columnInt64(0));
        auto s = Statement::cached(c, "SELECT " PIN_COLUMNS " FROM pins");
        qsizetype likeOffset = 0;  // like's place of the current row, less the row's own
        while (s.step()) {
            try {
                // like's row at this place, or the next one (a row gone from the table); none
                // when the table has a row like has not, and like's place stays.
                const Pin *same = nullptr;
                const qsizetype at = rows.pins.size() + likeOffset;
                qsizetype offset = likeOffset - 1;
                for (qsizetype k = at; k < std::min(at + 2, like.size()) && !same; ++k) {
                    if (QAnyStringView::equal(QUtf8StringView(s.columnUtf8(1)), like.at(k).assetUrl)) {
                        same = &like.at(k);
                        offset = k - rows.pins.size();
                    }
                }
                rows.pins.append(readPin(s, same, rows.pins.isEmpty() ? nullptr : &rows.pins.constLast()));
                likeOffset = offset;
            } catch (const AppError &e) {
                ++rows.skipped;
                qCWarning(lcStore).noquote() << QStringLiteral("Skipping the pin row nft_id %1, asset_url %2: %3")
                                            .arg(columnAsText(s, 0), columnAsText(s, 1), e.message());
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
    auto work = [nftId = std::move(nftId), assetUrl = std::move(assetUrl)](sqlite3 *c) -> std::optional<Pin> {
        auto s = Statement::cached(c, "SELECT " PIN_COLUMNS " FROM pins WHERE nft_id = ? AND asset_url = ? LIMIT 1");
        s.bind(1, nftId).bind(2, assetUrl);
        if (!s.step())
            return std::nullopt;
        return readPin(s);
    };
    co_return co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::upsert(Pin pin)
{
    auto work = [pin = std::move(pin)](sqlite3 *c) {
        auto s = Statement::cached(c,
                    "INSERT OR REPLACE INTO pins (" PIN_COLUMNS ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        const std::optional<QString> pinnedAt =
            pin.pinnedAt ? std::optional<QString>(pin.pinnedAt->toText()) : std::nullopt;
        s.bind(1, pin.nftId).bind(2, pin.assetUrl).bind(3, pin.cid).bind(4, pinnedAt);
        s.bind(5, pinStatusName(pin.status)).bind(6, pin.errorMessage);
        const QString source = pinSourceName(pin.source);
        s.bind(7, source.isEmpty() ? std::nullopt : std::optional<QString>(source)).bind(8, pin.sourceNote);
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::writePending(QList<Pin> rows)
{
    // An empty batch still goes to the table, so a broken table is reported all the same.
    auto work = [rows = std::move(rows)](sqlite3 *c) {
        Transaction transaction(c);
        // The rule that a pinned row is never taken back to pending holds in the statement
        // itself, so a row pinned while the batch waited in the queue stays pinned.
        auto s = Statement::cached(c,
                    "INSERT INTO pins (" PIN_COLUMNS ") VALUES (?, ?, ?, NULL, 'pending', NULL, NULL, NULL) "
                    "ON CONFLICT (nft_id, asset_url) DO UPDATE SET cid = excluded.cid, pinned_at = NULL, "
                    "status = 'pending', error_message = NULL, source = NULL, source_note = NULL "
                    "WHERE status != 'pinned'");
        for (const Pin &pin : rows) {
            s.bind(1, pin.nftId).bind(2, pin.assetUrl).bind(3, pin.cid);
            s.run();
            s.reset();
        }
        transaction.commit();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<QList<Pin>> PinRepository::insertMissing(QList<Pin> rows)
{
    auto work = [rows = std::move(rows)](sqlite3 *c) {
        Transaction transaction(c);
        auto s = Statement::cached(c,
                    "INSERT INTO pins (" PIN_COLUMNS ") VALUES (?, ?, ?, NULL, 'pending', NULL, NULL, NULL) "
                    "ON CONFLICT (nft_id, asset_url) DO NOTHING");
        QList<Pin> written;
        for (const Pin &pin : rows) {
            s.bind(1, pin.nftId).bind(2, pin.assetUrl).bind(3, pin.cid);
            s.run();
            s.reset();
            if (sqlite3_changes(c) > 0) {
                Pin row;
                row.nftId = pin.nftId;
                row.assetUrl = pin.assetUrl;
                row.cid = pin.cid;
                written.append(std::move(row));
            }
        }
        transaction.commit();
        return written;
    };
    co_return co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::updateStatus(QString nftId, QString assetUrl, PinStatus status)
{
    const std::optional<QString> pinnedAt =
        status == PinStatus::pinned ? std::optional<QString>(DateTime::now().toText()) : std::nullopt;
    auto work = [=](sqlite3 *c) {
        auto s = Statement::cached(c,
                    "UPDATE pins SET status = ?, pinned_at = ?, error_message = NULL, "
                    "source = CASE WHEN ? THEN source END, source_note = CASE WHEN ? THEN source_note END "
                    "WHERE nft_id = ? AND asset_url = ?");
        // A row that leaves pinned forgets where its bytes came from.
        const bool keepSource = status == PinStatus::pinned;
        s.bind(1, pinStatusName(status)).bind(2, pinnedAt).bind(3, std::int64_t(keepSource)).bind(4, std::int64_t(keepSource));
        s.bind(5, nftId).bind(6, assetUrl);
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::markPinned(QString nftId, QString assetUrl, PinSource source, QString cid,
                                        std::optional<QString> note)
{
    const QString pinnedAt = DateTime::now().toText();
    const QString sourceName = pinSourceName(source);
    auto work = [=](sqlite3 *c) {
        auto s = Statement::cached(c,
                    "UPDATE pins SET cid = CASE WHEN ? = '' THEN cid ELSE ? END, status = 'pinned', pinned_at = ?, "
                    "error_message = NULL, source = ?, source_note = ? WHERE nft_id = ? AND asset_url = ?");
        s.bind(1, cid).bind(2, cid).bind(3, pinnedAt).bind(4, sourceName).bind(5, note).bind(6, nftId).bind(7, assetUrl);
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<bool> PinRepository::isCidPinned(QString cid)
{
    auto work = [cid = std::move(cid)](sqlite3 *c) {
        auto s = Statement::cached(c, "SELECT 1 FROM pins WHERE cid = ? AND status = 'pinned' LIMIT 1");
        s.bind(1, cid);
        return s.step();
    };
    co_return co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::updateCidAndMarkPinned(QString nftId, QString assetUrl, QString cid)
{
    const QString pinnedAt = DateTime::now().toText();
    auto work = [=](sqlite3 *c) {
        auto s = Statement::cached(c,
                    "UPDATE pins SET cid = ?, status = 'pinned', pinned_at = ?, error_message = NULL, "
                    "source = 'cdn', source_note = NULL WHERE nft_id = ? AND asset_url = ?");
        s.bind(1, cid).bind(2, pinnedAt).bind(3, nftId).bind(4, assetUrl);
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::updateError(QString nftId, QString assetUrl, QString message)
{
    auto work = [=](sqlite3 *c) {
        auto s = Statement::cached(c,
                    "UPDATE pins SET status = 'error', pinned_at = NULL, error_message = ?, source = NULL, "
                    "source_note = NULL WHERE nft_id = ? AND asset_url = ?");
        s.bind(1, message).bind(2, nftId).bind(3, assetUrl);
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::noteFailure(QString nftId, QString assetUrl, QString message)
{
    auto work = [=](sqlite3 *c) {
        auto s = Statement::cached(c, "UPDATE pins SET error_message = ? WHERE nft_id = ? AND asset_url = ?");
        s.bind(1, message).bind(2, nftId).bind(3, assetUrl);
        s.run();
    };
    co_await m_database.run(std::move(work));
}

QCoro::Task<> PinRepository::resetAll()
{
    auto work = [](sqlite3 *c) {
        auto s = Statement::cached(c, "UPDATE pins SET status = 'pending', pinned_at = NULL, error_message = NULL, source = NULL, source_note = NULL");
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
                         "UPDATE pins SET status = 'pending', pinned_at = NULL, error_message = NULL, source = NULL, source_note = NULL "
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

#undef PIN_COLUMNS

}  // namespace kolvex
