// Enqueue of a synthetic 20,000-asset collection: into an empty table, then again into a table
// where every row is pending (each row is rewritten). Beside it, the one-transaction limit of
// SQLite for the same rows: a raw INSERT OR REPLACE loop in a single transaction, and the
// one-commit-per-row loop, the cost of writing each asset in a statement of its own.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoroTask>

#include <cstdio>

#include <sqlite3.h>

#include "pinning/pin_service.h"
#include "store/database.h"

using namespace kolvex;

namespace {

constexpr int kSets = 1000;  // 20 assets each

// Builds kSets sets and appends to prints one owned print for each item, four a set. A set carries
// 20 images: 1 cover, 3 variant images and 4 items with 4 images each (1 + 3 + 16). With 1,000
// sets that gives the 20,000 rows main() insists on, so a change to either inner loop or to kSets
// changes that number too.
QList<SetDocument> collection(QList<OwnedPrint> &prints)
{
    QList<SetDocument> sets;
    for (int s = 0; s < kSets; ++s) {
        SetDocument set;
        set.id = QStringLiteral("set-%1").arg(s);
        set.imageUrl = QStringLiteral("https://cdn.example/sets/%1/cover.png").arg(s);
        set.imageCid = QStringLiteral("bafkreicover%1").arg(s);
        // Filled before the items, because each print below takes its variant id from
        // set.variants[0].
        for (int v = 0; v < 3; ++v) {
            VariantDocument variant;
            variant.variantId = QStringLiteral("var-%1-%2").arg(s).arg(v);
            variant.imageUrl = QStringLiteral("https://cdn.example/sets/%1/variant-%2.png").arg(s).arg(v);
            variant.imageCid = QStringLiteral("bafkreivariant%1x%2").arg(s).arg(v);
            set.variants.append(variant);
        }
        for (int i = 0; i < 4; ++i) {
            ItemDocument item;
            item.itemId = QStringLiteral("item-%1-%2").arg(s).arg(i);
            ContentFront front;
            // The item id holds the set number, so no two items share a URL: set 7, item 2 gets
            // items/item-7-2/front.png.
            const QString base = QStringLiteral("https://cdn.example/items/%1/").arg(item.itemId);
            front.imageUrl = base + QStringLiteral("front.png");
            front.imageCid = QStringLiteral("bafkreifront") + item.itemId;
            front.backgroundImageUrl = base + QStringLiteral("background.png");
            front.backgroundImageCid = QStringLiteral("bafkreibg") + item.itemId;
            item.contentFront.append(front);
            // The back is free-form JSON, unlike the typed front, and its glow image sits one
            // level deeper, under "frame".
            nlohmann::ordered_json back = nlohmann::ordered_json::object();
            back["imageUrl"] = (base + QStringLiteral("back.png")).toStdString();
            back["imageCid"] = ("bafkreiback" + item.itemId).toStdString();
            back["frame"] = {{"glowCid", ("bafkreiglow" + item.itemId).toStdString()},
                             {"glowUrl", (base + QStringLiteral("glow.png")).toStdString()}};
            item.contentBack = back;
            set.items.append(item);
            prints.append(OwnedPrint{item.itemId, set.variants[0].variantId});
        }
        sets.append(set);
    }
    return sets;
}

// SQLITE_DONE and SQLITE_ROW are the normal answers of sqlite3_step, so they pass beside
// SQLITE_OK; other codes end the process.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Seconds for the raw loop over the same rows into a fresh file with the app's pragmas.
double rawInsert(const QString &path, const QList<Pin> &rows, bool oneTransaction)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), db);
    // In WAL mode with NORMAL, a commit appends to the log without syncing it; syncs come at
    // checkpoints. The loop with one commit per row therefore doesn't pay for a disk sync on each
    // row.
    check(sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr), db);
    // There is no IF NOT EXISTS, so a path that already holds this table fails here. The primary
    // key makes each insert maintain an index as well.
    check(sqlite3_exec(db,
                       "CREATE TABLE pins (nft_id TEXT NOT NULL, asset_url TEXT NOT NULL, cid TEXT NOT NULL, "
                       "pinned_at DATETIME, status TEXT NOT NULL, error_message TEXT, PRIMARY KEY (nft_id, asset_url))",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT OR REPLACE INTO pins (nft_id, asset_url, cid, pinned_at, status, error_message) "
                             "VALUES (?, ?, ?, NULL, 'pending', NULL)",
                             -1, &st, nullptr),
          db);
    // Opening, creating the table and preparing the statement stay outside the time; the UTF-8
    // conversions and the final COMMIT are inside it.
    QElapsedTimer timer;
    timer.start();
    if (oneTransaction)
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    // Without the BEGIN above, SQLite commits after each step by itself.
    for (const Pin &p : rows) {
        const QByteArray a = p.nftId.toUtf8(), b = p.assetUrl.toUtf8(), c = p.cid.toUtf8();
        sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), db);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(st);
    }
    if (oneTransaction)
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Finalized first: sqlite3_close refuses a connection that still has a prepared statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return seconds;
}

// Drops the task's result. The wait runs an event loop, so a QCoreApplication must exist first.
template <typename T>
double timed(QCoro::Task<T> task)
{
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(std::move(task));
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // Set before the database is opened, with home declared first so that the directory outlives
    // the service.
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("USERPROFILE");

    QList<OwnedPrint> prints;
    const QList<SetDocument> sets = collection(prints);
    PinService service(*QCoro::waitFor(openAppDatabase()));

    const double empty = timed(service.enqueueAll(prints, sets));
    // Read between the two enqueues; these same rows feed both raw loops, and their number divides
    // all four times.
    const QList<Pin> rows = QCoro::waitFor(service.repository.getAll());
    const double pending = timed(service.enqueueAll(prints, sets));
    const double n = rows.size();
    const double oneTx = rawInsert(home.filePath("raw-one-transaction.db"), rows, true);
    const double perRow = rawInsert(home.filePath("raw-autocommit.db"), rows, false);

    // Seconds to microseconds per row: 0.5 s over 20,000 rows is 25 us.
    auto us = [n](double s) { return s / n * 1e6; };
    std::printf("enqueue of %d assets (%d sets, %d owned items)\n", int(n), kSets, int(prints.size()));
    std::printf("  enqueueAll, empty table          %8.3f s  %7.2f us/asset\n", empty, us(empty));
    std::printf("  enqueueAll, all rows pending     %8.3f s  %7.2f us/asset\n", pending, us(pending));
    std::printf("  raw loop, one transaction        %8.3f s  %7.2f us/asset  (SQLite limit for these rows)\n", oneTx,
                us(oneTx));
    std::printf("  raw loop, one commit per row     %8.3f s  %7.2f us/asset\n", perRow, us(perRow));
    std::printf("  ratio enqueueAll(empty) / one-transaction limit   %6.1fx\n", empty / oneTx);
    std::printf("  ratio enqueueAll(pending) / one-transaction limit %6.1fx\n", pending / oneTx);
    // Below 1 means enqueueAll beats committing row by row.
    std::printf("  ratio enqueueAll(empty) / one-commit-per-row loop %6.2fx\n", empty / perRow);
    const double ratio = empty / oneTx;
    // A missed goal is only printed; the exit code depends on the row count below.
    std::printf("[goal] enqueue, 20,000 assets, empty table | %.1fx raw loop (%.3f s) | <= 10x raw loop | %s\n", ratio,
                empty, ratio <= 10 ? "met" : "MISSED");
    if (rows.size() != 20000) {
        std::fprintf(stderr, "expected 20000 rows, got %d\n", int(rows.size()));
        return 1;
    }
    // Closed before home deletes its directory on return.
    closeAppDatabaseForTesting();
    return 0;
}
