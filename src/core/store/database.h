#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>

#include <QCoroFuture>
#include <QCoroTask>

#include <memory>
#include <type_traits>

#include "util/app_error.h"

struct sqlite3;

namespace kolvex {

class DatabaseError : public AppError {
public:
    using AppError::AppError;
};

inline constexpr int kSchemaVersion = 2;

// The app's one SQLite connection. It lives on a worker thread of its own; every call is
// queued there in arrival order and its result (or error) resumes the caller on its own thread.
class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }

    // Runs fn(sqlite3*) on the worker thread. Not a coroutine itself: the work is posted at
    // once, and only the wait for its result is one.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F, sqlite3 *>> run(F fn)
    {
        using R = std::invoke_result_t<F, sqlite3 *>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        QMetaObject::invokeMethod(
            m_context,
            [promise, fn = std::move(fn), db = m_db]() mutable {
                try {
                    if constexpr (std::is_void_v<R>)
                        fn(db);
                    else
                        promise->addResult(fn(db));
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            },
            Qt::QueuedConnection);
        return awaitResult<R>(std::move(future));
    }

    // Opens (creating or migrating) the file at path on a new worker thread.
    static QCoro::Task<std::unique_ptr<Database>> open(QString path);

private:
    template <typename R>
    static QCoro::Task<R> awaitResult(QFuture<R> future)
    {
        co_return co_await future;
    }

    Database() = default;
    QString m_path;
    sqlite3 *m_db = nullptr;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;  // lives on m_thread
};

// The process-wide database: the first successful call opens <appDir>/kolvex_ipfs.db
// (creating the directory); later calls return the same object without touching the disk.
// A failure is raised and nothing is cached. Call from the UI thread only.
QCoro::Task<Database *> openAppDatabase();

// Tests only: closes and forgets the cached database so the next open starts afresh.
void closeAppDatabaseForTesting();

}  // namespace kolvex
