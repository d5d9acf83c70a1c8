/*
 * Runs SQL on a SQLite connection through owned or cached prepared statements, and turns failed
 * prepare, bind and step calls into exceptions. A caller makes a Statement, binds its values, then
 * steps and reads the columns of the current row. Cached statements live in a per-thread map and
 * outlast the Statement objects that borrow them, so the map must be cleared before the connection
 * closes. Transaction groups several statements, and leaving its scope by an exception undoes
 * them.
 */
#include "store/sqlite_statement.h"

#include "store/database.h"
#include "util/disk_full.h"
#include "util/logging.h"

#include <sqlite3.h>

#include <cerrno>
#include <unordered_map>

namespace kolvex {
namespace {

// A full disk is its own error, with the text the user reads: a row the file could not take
// keeps its earlier state (the statement or its transaction is rolled back).
[[noreturn]] void throwIfFull(sqlite3 *db, int rc)
{
    // The low byte is the primary code: an extended code such as 778 (SQLITE_IOERR_WRITE) gives
    // 778 & 0xff = 10, SQLITE_IOERR. An I/O error counts as a full disk only when the system error
    // was ENOSPC.
    if ((rc & 0xff) == SQLITE_FULL || ((rc & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == ENOSPC)) {
        const QString text = diskFullDatabaseText(QString::fromUtf8(sqlite3_db_filename(db, "main")));
        qCWarning(lcStore).noquote() << text;
        throw DiskFullError(text);
    }
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

[[noreturn]] void fail(sqlite3 *db)
{
    throwIfFull(db, sqlite3_extended_errcode(db));
}

}  // namespace

Statement::Statement(sqlite3 *db, const char *sql) : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(db);
}

namespace {
// One cache per worker thread: a connection is only ever used on its own thread.
thread_local std::unordered_map<sqlite3 *, std::unordered_map<const char *, sqlite3_stmt *>> t_cache;
}  // namespace

// The map is keyed by the address of sql, not its text, so pass a string whose address and
// contents stay fixed, such as a literal. Two live objects for one key would share a cursor and
// bindings.
Statement Statement::cached(sqlite3 *db, const char *sql)
{
    auto &perDb = t_cache[db];
    auto it = perDb.find(sql);
    if (it == perDb.end()) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(db);
        it = perDb.emplace(sql, stmt).first;
    }
    return Statement(db, it->second, false);
}

void clearStatementCache(sqlite3 *db)
{
    const auto it = t_cache.find(db);
    if (it == t_cache.end())
        return;
    for (auto &[sql, stmt] : it->second)
        sqlite3_finalize(stmt);
    // Without the erase, a later connection at the same address would be given finalized
    // statements.
    t_cache.erase(it);
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_owned(other.m_owned)
{
    other.m_stmt = nullptr;
}

Statement::~Statement()
{
    if (!m_stmt)
        return;
    if (m_owned) {
        sqlite3_finalize(m_stmt);
    } else {
        // The reset ends a query left part-way, so an idle cached statement does not keep a read
        // open.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 is gone on return. A null QString is
    // bound as empty text, not NULL.
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db);
    return *this;
}

Statement &Statement::bind(int index, const std::optional<QString> &value)
{
    if (!value)
        return sqlite3_bind_null(m_stmt, index) == SQLITE_OK ? *this : (fail(m_db), *this);
    return bind(index, *value);
}

Statement &Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail(m_db);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }
bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
bool Statement::isText(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_TEXT; }
int Statement::columnType(int column) const { return sqlite3_column_type(m_stmt, column); }
double Statement::columnDouble(int column) const { return sqlite3_column_double(m_stmt, column); }

QString Statement::columnText(int column) const
{
    // The text is fetched before its byte count, since fetching may convert the value and change
    // its size. A NULL column gives a null pointer and length 0, hence a null QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView Statement::columnUtf8(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, column));
}

QByteArray Statement::columnBlob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(bytes, sqlite3_column_bytes(m_stmt, column));
}

std::int64_t Statement::columnInt64(int column) const { return sqlite3_column_int64(m_stmt, column); }

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // Copied before sqlite3_free releases the buffer.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        if ((rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR)
            throwIfFull(db, sqlite3_extended_errcode(db));
        throw DatabaseError(message);
    }
}

Transaction::Transaction(sqlite3 *db) : m_db(db)
{
    exec(db, "BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    // Calls SQLite directly because exec() throws, which a destructor must not.
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    exec(m_db, "COMMIT");
    // Reached only if COMMIT succeeded; after a failed one the destructor still rolls back.
    m_open = false;
}

}  // namespace kolvex
