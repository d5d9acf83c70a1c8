#pragma once

#include "firebase/auth/auth_token_store.h"

#include <chrono>

namespace kolvex {

// Secrets in the system keychain (QtKeychain), never in a plain file: the insecure fallback is
// off, so where no keychain service runs (no D-Bus secret service, as on CI) nothing is kept.
// Every call is bounded by `timeout`, so a keychain that does not answer cannot hold up start-up.
class KeychainTokenStore : public AuthTokenStore {
public:
    static inline const QString kDefaultService = QStringLiteral("Kolvex IPFS");

    explicit KeychainTokenStore(QString service = kDefaultService,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

}  // namespace kolvex
