#pragma once

#include <QEvent>
#include <QString>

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

inline constexpr int kSchemaVersion = 4;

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

// One queued call. The same object travels to the worker (execute) and back to the
// application's thread as a posted event (complete): one allocation and one hand-off each way.
class WorkerJob : public QEvent {
public:
    WorkerJob();
    virtual void execute(sqlite3 *db) = 0;  // on the worker
    virtual void complete() = 0;            // on the application's thread
};

template <typename F, typename R>
class WorkerJobOf final : public WorkerJob {
public:
    WorkerJobOf(F fn, std::shared_ptr<WorkerCall<R>> call) : m_fn(std::move(fn)), m_call(std::move(call)) {}
    void execute(sqlite3 *db) override
    {
        try {
            if constexpr (std::is_void_v<R>)
                m_fn(db);
            else
                m_call->value.emplace(m_fn(db));
        } catch (...) {
            m_call->error = std::current_exception();
        }
    }
    void complete() override
    {
        m_call->done = true;
        if (m_call->waiter)
            m_call->waiter.resume();
    }

private:
    F m_fn;
    std::shared_ptr<WorkerCall<R>> m_call;
};

class DatabaseWorker;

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
        post(std::make_unique<detail::WorkerJobOf<F, R>>(std::move(fn), call));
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

    Database();
    void post(std::unique_ptr<detail::WorkerJob> job);

    QString m_path;
    std::unique_ptr<detail::DatabaseWorker> m_worker;
};

// The process-wide database: the first successful call opens <appDir>/kolvex_ipfs.db
// (creating the directory); later calls return the same object without touching the disk.
// A failure is raised and nothing is cached. Call from the UI thread only.
QCoro::Task<Database *> openAppDatabase();

// Tests only: closes and forgets the cached database so the next open starts afresh.
void closeAppDatabaseForTesting();

}  // namespace kolvex
