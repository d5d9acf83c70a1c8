#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace kolvex {

// One prepared statement with bound values; every value goes in through bind().
// Errors are raised as DatabaseError with SQLite's message.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql);
    // A statement prepared once per connection and kept for reuse (for the fixed statements
    // that run on every call); reset, not finalized, when this object goes away.
    static Statement cached(sqlite3 *db, const char *sql);
    Statement(Statement &&other) noexcept;
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const std::optional<QString> &value);  // none binds NULL
    Statement &bind(int index, std::int64_t value);

    // Next row: true while there is one; false when done.
    bool step();
    void run() { while (step()) {} }
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    bool isText(int column) const;
    QString columnText(int column) const;
    // The UTF-8 bytes of a column, valid until the next step, reset or column call.
    QByteArrayView columnUtf8(int column) const;
    QByteArray columnBlob(int column) const;
    std::int64_t columnInt64(int column) const;
    QString columnName(int column) const;
    int columnType(int column) const;
    double columnDouble(int column) const;

private:
    Statement(sqlite3 *db, sqlite3_stmt *stmt, bool owned) : m_db(db), m_stmt(stmt), m_owned(owned) {}
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_owned = true;
};

// Finalizes the cached statements of a connection; call before closing it, on its thread.
void clearStatementCache(sqlite3 *db);

// Runs SQL without results or bound values (fixed statements only).
void exec(sqlite3 *db, const char *sql);

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() ran.
class Transaction {
public:
    explicit Transaction(sqlite3 *db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    sqlite3 *m_db;
    bool m_open = true;
};

}  // namespace kolvex
