#pragma once

#include <QCoroTask>

namespace kolvex {

// Runs an operation nobody waits for: its failures reach no message.
inline QCoro::Task<> dropFailures(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

}  // namespace kolvex
