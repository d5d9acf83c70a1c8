#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

#include "test_support.h"

namespace kolvex::test {

// A remote pinning service on loopback for one test: our strict double
// (tests/peers/pinning_service/pinning_service_peer.mjs, args as its header says) or the
// independent mock-ipfs-pinning-service (mock()).
class PinningServicePeer {
public:
    static constexpr const char *kToken = "secret-token";

    // The strict double; a double that does not start ends the test run.
    explicit PinningServicePeer(const QStringList &args = {});
    // The independent mock with kToken, or null when its package is not installed (then the test
    // is skipped, or fails in CI: requireIndependentPeer).
    static std::unique_ptr<PinningServicePeer> mock();

    quint16 port() const { return m_port; }
    QUrl endpoint() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    // The double's test controls (POST /_control/{path} with body, GET when body is undefined).
    QJsonValue control(const QString &path, const QJsonValue &body = QJsonValue::Undefined) const;
    // The requests the double received: [{method, path, query, origins, status}].
    QJsonArray requests() const { return control(QStringLiteral("requests")).toArray(); }
    // How many requests match method and path ("/pins" or a prefix such as "/pins/").
    int count(const QString &method, const QString &path, bool prefix = false) const;
    // The pins the double holds.
    QJsonArray pins() const { return control(QStringLiteral("pins")).toArray(); }

private:
    struct Unstarted {};
    explicit PinningServicePeer(Unstarted) {}
    std::unique_ptr<ChildProcess> m_process;
    quint16 m_port = 0;
};

// A CID text the double accepts ("bafkrei…", 59 characters), distinct for each i.
QString fakeCid(int i);

}  // namespace kolvex::test
