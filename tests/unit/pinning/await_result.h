#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace kolvex::test {

// Like wait(), but a task that fails rethrows here instead of leaving the nested event loop
// running (QCoro 0.8's waitFor never returns for a task that throws).
template <typename T>
T awaitResult(QCoro::Task<T> &&task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto runner = [](QCoro::Task<T> t, std::exception_ptr &err) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                err = std::current_exception();
            }
        };
        QCoro::waitFor(runner(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto runner = [](QCoro::Task<T> t, std::optional<T> &out, std::exception_ptr &err) -> QCoro::Task<> {
            try {
                out.emplace(co_await std::move(t));
            } catch (...) {
                err = std::current_exception();
            }
        };
        QCoro::waitFor(runner(std::move(task), result, error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

}  // namespace kolvex::test
