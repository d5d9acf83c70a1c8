#pragma once

#include <QObject>
#include <QString>

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>

#include <chrono>
#include <optional>

namespace kolvex {

// A one-shot event a coroutine can wait for: opened once, then completed or failed once.
// Hold it by shared_ptr in the waiting frame so it outlives the wait.
class AsyncLatch : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return !m_done; }
    // The failure text, when the latch was failed.
    const std::optional<QString> &failure() const { return m_failure; }

    void complete() { finish(std::nullopt); }
    void fail(const QString &text) { finish(text); }

    // Waits until the latch is done or timeout passes (negative: no limit); true when done.
    // The waiter resumes on a later turn of the event loop, never inside the signal handler that
    // completed the latch, so it may delete the objects whose signals completed it.
    QCoro::Task<bool> wait(std::chrono::milliseconds timeout = std::chrono::milliseconds{-1})
    {
        if (m_done)
            co_return true;
        co_await qCoro(this, &AsyncLatch::finished, timeout);
        co_await QCoro::sleepFor(std::chrono::milliseconds{0});
        co_return m_done;
    }

signals:
    void finished();

private:
    void finish(std::optional<QString> failure)
    {
        if (m_done)
            return;
        m_done = true;
        m_failure = std::move(failure);
        emit finished();
    }

    bool m_done = false;
    std::optional<QString> m_failure;
};

}  // namespace kolvex
