#pragma once

#include <QString>

#include <QCoroTask>

#include <map>
#include <optional>

namespace kolvex {

// Where a remembered sign-in (a secret) is kept between runs. Implementations never fail loudly:
// an unavailable store reads as empty and reports a write as not done.
class AuthTokenStore {
public:
    virtual ~AuthTokenStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // True when the secret is now stored.
    virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// A store that lives as long as the object: for tests, and where nothing may be kept.
class InMemoryAuthTokenStore : public AuthTokenStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto it = m_secrets.find(key);
        co_return it == m_secrets.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<bool> write(QString key, QString secret) override
    {
        m_secrets[key] = secret;
        co_return true;
    }
    QCoro::Task<> remove(QString key) override
    {
        m_secrets.erase(key);
        co_return;
    }

    const std::map<QString, QString> &secrets() const { return m_secrets; }
    void put(const QString &key, const QString &secret) { m_secrets[key] = secret; }

private:
    std::map<QString, QString> m_secrets;
};

}  // namespace kolvex
