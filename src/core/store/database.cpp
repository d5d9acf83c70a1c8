#include "store/database.h"

#include "config/app_paths.h"
#include "store/sqlite_statement.h"
#include "util/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kolvex {
namespace {

std::unique_ptr<Database> &slot()
{
    static std::unique_ptr<Database> db;
    return db;
}

int userVersion(sqlite3 *db)
{
    Statement s(db, "PRAGMA user_version");
    if (!s.step())
        throw DatabaseError(QStringLiteral("Cannot read the schema version"));
    return static_cast<int>(s.columnInt64(0));
}

// Brings an older file to the current schema one version at a time, all in one transaction so a
// crash leaves either the old or the new schema. The version is read again inside the
// transaction: another connection may have migrated the file meanwhile.
void migrate(sqlite3 *db)
{
    exec(db, "BEGIN IMMEDIATE");
    try {
        int version = userVersion(db);
        if (version == 0) {
            exec(db,
                 "CREATE TABLE pins (nft_id TEXT NOT NULL, asset_url TEXT NOT NULL, cid TEXT NOT NULL, "
                 "pinned_at DATETIME, status TEXT NOT NULL, error_message TEXT, "
                 "PRIMARY KEY (nft_id, asset_url))");
            version = 2;
        }
        if (version == 1) {
            exec(db, "ALTER TABLE pins ADD COLUMN error_message TEXT");
            version = 2;
        }
        if (version == 2) {
            // Where a pinned row's bytes came from (cdn, network) and why not the CDN.
            exec(db, "ALTER TABLE pins ADD COLUMN source TEXT");
            exec(db, "ALTER TABLE pins ADD COLUMN source_note TEXT");
            version = 3;
        }
        if (version == 3) {
            // One row per asset and remote pinning service: the service's request id (NULL until
            // it gave one), its status and reason, when to ask again (ms since the epoch), how many
            // checks found the status unchanged, and whether a request went out unanswered.
            exec(db,
                 "CREATE TABLE remote_pins (service_id TEXT NOT NULL, nft_id TEXT NOT NULL, "
                 "asset_url TEXT NOT NULL, cid TEXT NOT NULL, request_id TEXT, status TEXT NOT NULL, "
                 "reason TEXT, next_check_at INTEGER NOT NULL DEFAULT 0, "
                 "stable_checks INTEGER NOT NULL DEFAULT 0, requesting INTEGER NOT NULL DEFAULT 0, "
                 "PRIMARY KEY (service_id, nft_id, asset_url))");
            version = 4;
        }
        exec(db, (QByteArray("PRAGMA user_version = ") + QByteArray::number(version)).constData());
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// WAL keeps its index in shared memory beside the file, which some file systems (a home
// directory on a network share) cannot give; there the default rollback journal still works.
// Returns whether WAL is on; otherwise the connection stays in (or goes back to) that journal.
bool enableWal(sqlite3 *db, const QString &path)
{
    QString answer;
    try {
        Statement s(db, "PRAGMA journal_mode = WAL");
        if (s.step())
            answer = s.columnText(0);
    } catch (const DatabaseError &e) {
        answer = QStringLiteral("error: ") + e.message();
    }
    if (answer.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        return true;
    qCWarning(lcStore).noquote() << QStringLiteral("WAL is not available for %1 (journal mode answer: %2); "
                                                   "using the default rollback journal")
                                        .arg(path, answer.isEmpty() ? QStringLiteral("none") : answer);
    // A failed switch may have left anything; the default journal is asked for explicitly.
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    return false;
}

sqlite3 *openFile(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(file.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Cannot open database %1: %2").arg(path, message));
    }
    int version = 0;
    try {
        sqlite3_busy_timeout(db, 5000);
        // Read the version before anything that could write: a file we refuse stays untouched.
        version = userVersion(db);
    } catch (const DatabaseError &e) {
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Cannot open database %1: %2").arg(path, e.message()));
    }
    if (version > kSchemaVersion) {
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Database %1 has schema version %2, newer than this app supports (%3). "
                                           "Update Kolvex IPFS to open it.")
                                .arg(path)
                                .arg(version)
                                .arg(kSchemaVersion));
    }
    try {
        // WAL + NORMAL: crash-safe, and one commit per statement stays cheap. The rollback
        // journal keeps SQLite's default FULL, the level at which it is crash-safe.
        if (enableWal(db, path))
            exec(db, "PRAGMA synchronous = NORMAL");
        if (version < kSchemaVersion)
            migrate(db);
    } catch (const DatabaseError &e) {
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Cannot open database %1: %2").arg(path, e.message()));
    }
    return db;
}

}  // namespace

namespace detail {
namespace {

QEvent::Type jobDoneEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Resumes the callers of finished calls. A child of the application, so a completion posted
// after its database is gone still arrives, as it did when completions went to the app itself.
class CompletionReceiver final : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent *e) override
    {
        if (e->type() != jobDoneEvent())
            return QObject::event(e);
        static_cast<WorkerJob *>(e)->complete();
        return true;
    }
};

QObject *completionReceiver()
{
    static QPointer<QObject> receiver;  // gone with the application that owned it
    if (!receiver)
        receiver = new CompletionReceiver(QCoreApplication::instance());
    return receiver;
}

}  // namespace

WorkerJob::WorkerJob() : QEvent(jobDoneEvent()) {}

// The thread that owns the connection. Calls wait in a plain queue (a mutex and a condition
// variable rather than an event loop: one wake-up per call, no event dispatch on this side);
// each finished call is posted back as it is, as an event to the application's thread.
class DatabaseWorker final : public QThread {
public:
    explicit DatabaseWorker(QObject *receiver) : m_receiver(receiver) { setObjectName(QStringLiteral("kolvex-db")); }

    void post(std::unique_ptr<WorkerJob> job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    // The queued calls still run, then the connection is closed on this thread.
    void finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        wait();
    }

    sqlite3 *db = nullptr;  // only touched on this thread

protected:
    void run() override
    {
        for (;;) {
            std::unique_ptr<WorkerJob> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job->execute(db);
            QCoreApplication::postEvent(m_receiver, job.release());
        }
        clearStatementCache(db);
        sqlite3_close(db);
        db = nullptr;
    }

private:
    QObject *m_receiver;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<WorkerJob>> m_jobs;
    bool m_stopping = false;
};

}  // namespace detail

Database::Database() : m_worker(std::make_unique<detail::DatabaseWorker>(detail::completionReceiver()))
{
    m_worker->start();
}

Database::~Database()
{
    m_worker->finish();
}

void Database::post(std::unique_ptr<detail::WorkerJob> job)
{
    m_worker->post(std::move(job));
}

QCoro::Task<std::unique_ptr<Database>> Database::open(QString path)
{
    std::unique_ptr<Database> database(new Database);
    database->m_path = path;
    // The connection is made on the worker: the file is opened there, never on the UI thread.
    auto work = [path, worker = database->m_worker.get()](sqlite3 *) { worker->db = openFile(path); };
    co_await database->run(std::move(work));
    co_return database;
}

QCoro::Task<Database *> openAppDatabase()
{
    if (slot())
        co_return slot().get();
    const QString dir = appDir();
    if (!QDir().mkpath(dir))
        throw DatabaseError(QStringLiteral("Cannot create the app directory %1").arg(dir));
    const QString path = databasePath();
    auto database = co_await Database::open(path);
    if (!slot())  // an overlapping first open may have finished first
        slot() = std::move(database);
    co_return slot().get();
}

void closeAppDatabaseForTesting()
{
    slot().reset();
}

}  // namespace kolvex
