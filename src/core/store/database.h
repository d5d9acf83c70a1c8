#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QThread>

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include "util/app_error.h"

struct sqlite3;

namespace kolvex {

class DatabaseError : public AppError {
public:
    using AppError::AppError;
};

inline constexpr int kSchemaVersion = 2;

namespace detail {

// The result of one call on the worker, handed back to the event loop of the application's
// thread: the worker fills it, then posts the completion, so only that thread reads `done`.
template <typename R>
struct WorkerCall {
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;
};

template <typename R>
struct WorkerCallAwaiter {
    std::shared_ptr<WorkerCall<R>> call;
    bool await_ready() const noexcept { return call->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { call->waiter = h; }
    R await_resume()
    {
        if (call->error)
            std::rethrow_exception(call->error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*call->value);
    }
};

}  // namespace detail

// The app's one SQLite connection. It lives on a worker thread of its own; every call is
// queued there in arrival order and its result (or error) resumes the caller on the
// application's thread.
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
        auto call = std::make_shared<detail::WorkerCall<R>>();
        QMetaObject::invokeMethod(
            m_context,
            [call, fn = std::move(fn), db = m_db]() mutable {
                try {
                    if constexpr (std::is_void_v<R>)
                        fn(db);
                    else
                        call->value.emplace(fn(db));
                } catch (...) {
                    call->error = std::current_exception();
                }
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [call] {
                        call->done = true;
                        if (call->waiter)
                            call->waiter.resume();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        return awaitCall<R>(std::move(call));
    }

    // Opens (creating or migrating) the file at path on a new worker thread.
    static QCoro::Task<std::unique_ptr<Database>> open(QString path);

private:
    template <typename R>
    static QCoro::Task<R> awaitCall(std::shared_ptr<detail::WorkerCall<R>> call)
    {
        detail::WorkerCallAwaiter<R> awaiter{std::move(call)};
        if constexpr (std::is_void_v<R>)
            co_await awaiter;
        else
            co_return co_await awaiter;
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
