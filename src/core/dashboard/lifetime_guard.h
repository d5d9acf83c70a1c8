#pragma once

#include <memory>

namespace kolvex {

// Tells the coroutines an object started whether that object still exists. A coroutine copies a
// token before its first co_await and checks it after each one: once the owner has ended, it
// stops without touching the owner or anything the owner held.
class LifetimeGuard {
public:
    class Token {
    public:
        bool alive() const { return *m_alive; }
        explicit operator bool() const { return *m_alive; }

    private:
        friend class LifetimeGuard;
        explicit Token(std::shared_ptr<const bool> alive) : m_alive(std::move(alive)) {}
        std::shared_ptr<const bool> m_alive;
    };

    LifetimeGuard() = default;
    LifetimeGuard(const LifetimeGuard &) = delete;
    LifetimeGuard &operator=(const LifetimeGuard &) = delete;
    ~LifetimeGuard() { end(); }

    // Called first in the owner's destructor, so nothing resumed during the teardown uses it.
    void end() { *m_alive = false; }
    Token token() const { return Token(m_alive); }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace kolvex
