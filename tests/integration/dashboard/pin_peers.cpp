/*
 * Starts two local child processes for tests, a fake-kubo daemon on a repository under m_repo and
 * a fake-cdn, both on free ports. The constructor works strictly in order: init creates the
 * config, the config gets the new ports, then the daemon and the CDN are launched and each is
 * awaited through its output. The first step that fails leaves its reason in m_failure and
 * returns, so m_ok turns true only once both are up. cdnUrl builds on the port chosen there.
 */
#include "pin_peers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace kolvex::test {

PinPeers::PinPeers()
{
    const QString repo = m_repo.filePath(QStringLiteral(".ipfs"));
    QProcess init;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("IPFS_PATH"), repo);
    init.setProcessEnvironment(env);
    init.start(binPath(QStringLiteral("fake-kubo")), {QStringLiteral("init")});
    if (!init.waitForFinished(20000) || init.exitCode() != 0) {
        m_failure = QStringLiteral("fake-kubo init failed: ") + QString::fromUtf8(init.readAllStandardError());
        return;
    }
    // Free ports instead of the fixed ones a user's daemon may hold.
    QFile configFile(repo + QStringLiteral("/config"));
    if (!configFile.open(QIODevice::ReadOnly)) {
        m_failure = QStringLiteral("no fake-kubo config");
        return;
    }
    QJsonObject config = QJsonDocument::fromJson(configFile.readAll()).object();
    // Closed here because a QFile that is still open cannot be opened again for writing below.
    configFile.close();
    const quint16 apiPort = freePort();
    const quint16 gatewayPort = freePort();
    // Edits the existing object, so other address entries that init wrote are kept.
    QJsonObject addresses = config.value(QStringLiteral("Addresses")).toObject();
    addresses.insert(QStringLiteral("API"), QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(apiPort));
    addresses.insert(QStringLiteral("Gateway"), QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(gatewayPort));
    config.insert(QStringLiteral("Addresses"), addresses);
    if (!configFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_failure = QStringLiteral("cannot write fake-kubo config");
        return;
    }
    configFile.write(QJsonDocument(config).toJson());
    configFile.close();

    // Launched only after the config is rewritten, so that the daemon reads the new ports at
    // start.
    m_kubo = std::make_unique<ChildProcess>(binPath(QStringLiteral("fake-kubo")), QStringList{QStringLiteral("daemon")},
                                            QStringList{QStringLiteral("IPFS_PATH=") + repo});
    if (!m_kubo->waitForOutput(QStringLiteral("Daemon is ready"), 20000)) {
        m_failure = QStringLiteral("fake-kubo not ready: ") + m_kubo->output();
        return;
    }
    m_apiUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(apiPort));

    m_cdnPort = freePort();
    m_cdn = std::make_unique<ChildProcess>(binPath(QStringLiteral("fake-cdn")),
                                           QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                                                       QStringLiteral("--port"), QString::number(m_cdnPort)});
    if (!m_cdn->waitForOutput(QStringLiteral("listening on"), 20000)) {
        m_failure = QStringLiteral("fake-cdn not listening: ") + m_cdn->output();
        return;
    }
    m_ok = true;
}

QString PinPeers::cdnUrl(const QString &path, const QString &query) const
{
    QString url = QStringLiteral("http://127.0.0.1:%1/%2").arg(m_cdnPort).arg(path);
    if (!query.isEmpty())
        url += u'?' + query;
    return url;
}

}  // namespace kolvex::test
