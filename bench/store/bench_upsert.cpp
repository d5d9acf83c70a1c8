// 20,000 upserts awaited one by one through PinRepository (as a pin's status updates are),
// beside the same rows written by raw SQLite in one transaction (the limit of this machine's
// disk and SQLite) and in one commit per row (the floor for calls that each commit on their own).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoroTask>

#include <sqlite3.h>

#include <cstdio>

#include "store/database.h"
#include "store/pin_repository.h"

using namespace kolvex;

namespace {
constexpr int kRows = 20000;

Pin row(int i)
{
    Pin p;
    p.nftId = QStringLiteral("item:item-%1").arg(i / 4);
    p.assetUrl = QStringLiteral("https://cdn.example/assets/%1/front-%2.png").arg(i / 4).arg(i);
    p.cid = QStringLiteral("bafkreihdwdcefgh4dqkjv67uzcmw7ojee6xedzdetojuzjevten%1").arg(i, 6, 10, QLatin1Char('0'));
    return p;
}

QCoro::Task<double> repositoryRun()
{
    PinRepository repo(*co_await openAppDatabase());
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRows; ++i)
        co_await repo.upsert(row(i));
    co_return t.nsecsElapsed() / 1e6;
}

double rawLoop(const QString &path, bool oneTransaction)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE pins (nft_id TEXT NOT NULL, "
                 "asset_url TEXT NOT NULL, cid TEXT NOT NULL, pinned_at DATETIME, status TEXT NOT NULL, "
                 "error_message TEXT, PRIMARY KEY (nft_id, asset_url))",
                 nullptr, nullptr, nullptr);
    QElapsedTimer t;
    t.start();
    if (oneTransaction)
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO pins VALUES (?, ?, ?, NULL, 'pending', NULL)", -1, &s, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const Pin p = row(i);
        const QByteArray a = p.nftId.toUtf8(), b = p.assetUrl.toUtf8(), c = p.cid.toUtf8();
        sqlite3_bind_text(s, 1, a.constData(), a.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, b.constData(), b.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, c.constData(), c.size(), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    if (oneTransaction)
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());

    const double repoMs = QCoro::waitFor(repositoryRun());
    closeAppDatabaseForTesting();
    const double rawMs = rawLoop(home.filePath("raw.db"), true);
    const double perCommitMs = rawLoop(home.filePath("raw-autocommit.db"), false);
    const double ratio = repoMs / rawMs;

    std::printf("upsert x %d through PinRepository (one statement each, awaited): %8.1f ms  %6.2f us/row\n", kRows,
                repoMs, repoMs * 1000 / kRows);
    std::printf("same rows, raw SQLite in one transaction (limit):             %8.1f ms  %6.2f us/row\n", rawMs,
                rawMs * 1000 / kRows);
    std::printf("same rows, raw SQLite, one commit per row (per-call floor):   %8.1f ms  %6.2f us/row\n", perCommitMs,
                perCommitMs * 1000 / kRows);
    std::printf("ratio repository / one-transaction: %.1fx\n", ratio);
    std::printf("ratio repository / one-commit-per-row: %.2fx\n", repoMs / perCommitMs);
    std::printf("[goal] upsert, 20,000 awaited | %.1fx raw (%.1f us/row) | <= 5x raw | %s\n", ratio,
                repoMs * 1000 / kRows, ratio <= 5 ? "met" : "MISSED");
    return 0;
}
