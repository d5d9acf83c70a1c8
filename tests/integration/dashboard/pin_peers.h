#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include "test_support.h"

namespace kolvex::test {

// fake-kubo (own repository, API and gateway on free loopback ports) and fake-cdn.
class PinPeers {
public:
    PinPeers();
    bool ok() const { return m_ok; }
    QString failure() const { return m_failure; }
    QUrl apiUrl() const { return m_apiUrl; }
    // An image URL on the CDN; query switches (status=404, delay=...) go in query.
    QString cdnUrl(const QString &path, const QString &query = {}) const;

private:
    QTemporaryDir m_repo;
    std::unique_ptr<ChildProcess> m_kubo;
    std::unique_ptr<ChildProcess> m_cdn;
    QUrl m_apiUrl;
    quint16 m_cdnPort = 0;
    bool m_ok = false;
    QString m_failure;
};

}  // namespace kolvex::test
