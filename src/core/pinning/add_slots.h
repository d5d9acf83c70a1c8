#pragma once

#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace kolvex {

// The adds of one Pin All run that may be at the node at once, given out in row order: a row
// waits for a slot with co_await acquire(row) until every row before it has had its slot or
// passed (its download failed: nothing to add). So the rows a run has added are always the rows
// up to some point, and when the run ends early no row is added behind one that was not.
// close() ends the run's adds: every waiting row, and every row that asks later, gets no slot.
// One event loop, no locks; shared by the run and its rows' tasks, which may outlive it.
class AddSlots : public std::enable_shared_from_this<AddSlots> {
public:
    explicit AddSlots(int count) : m_free(std::max(1, count)) {}

    class Acquire {
    public:
        Acquire(std::shared_ptr<AddSlots> addSlots, qsizetype row) : m_slots(std::move(addSlots)), m_row(row) {}
        bool await_ready() { return m_slots->m_closed || m_slots->take(m_row); }
        void await_suspend(std::coroutine_handle<> waiter) { m_slots->m_waiting.emplace(m_row, waiter); }
        // Whether the row holds a slot now (false: the run's adds are over).
        bool await_resume() const { return !m_slots->m_closed; }

    private:
        std::shared_ptr<AddSlots> m_slots;
        qsizetype m_row;
    };

    Acquire acquire(qsizetype row) { return Acquire(shared_from_this(), row); }

    // The row has nothing to add: the rows after it need not wait for it.
    void pass(qsizetype row)
    {
        m_passed.insert(row);
        advance();
    }

    // A row's add ended: its slot goes to the next row.
    void release()
    {
        ++m_free;
        advance();
    }

    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        for (const auto &[row, waiter] : m_waiting)
            resumeLater(waiter);
        m_waiting.clear();
    }

    bool closed() const { return m_closed; }

private:
    bool take(qsizetype row)
    {
        if (row != m_next || m_free == 0)
            return false;
        --m_free;
        ++m_next;
        advance();
        return true;
    }

    void advance()
    {
        while (!m_closed) {
            if (m_passed.erase(m_next) > 0) {
                ++m_next;
                continue;
            }
            const auto waiting = m_waiting.find(m_next);
            if (waiting == m_waiting.end() || m_free == 0)
                return;
            --m_free;
            ++m_next;
            const std::coroutine_handle<> waiter = waiting->second;
            m_waiting.erase(waiting);
            // Resumed from the event loop, not inside the add that just ended.
            resumeLater(waiter);
        }
    }

    void resumeLater(std::coroutine_handle<> waiter)
    {
        // The waiting frame holds this object; it lives until the waiter has resumed.
        QTimer::singleShot(0, [self = shared_from_this(), waiter] { waiter.resume(); });
    }

    int m_free;
    qsizetype m_next = 0;
    bool m_closed = false;
    std::map<qsizetype, std::coroutine_handle<>> m_waiting;
    std::set<qsizetype> m_passed;
};

}  // namespace kolvex
