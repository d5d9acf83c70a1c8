#include "pin_peers.h"

#include "net/http.h"

#include <QFile>
#include <QStandardPaths>
#include <QFileInfo>
#include <QDir>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QNetworkReply>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kolvex::test {

KuboPeer::KuboPeer(const QStringList &extraEnv)
{
    QStringList env = extraEnv;
    env << QStringLiteral("HOME=") + m_home.path() << QStringLiteral("IPFS_PATH=") + m_home.filePath(".ipfs")
        << QStringLiteral("FAKE_KUBO_REQUEST_LOG=") + m_home.filePath("requests.log");

    QProcess init;
    auto processEnv = QProcessEnvironment::systemEnvironment();
    for (const auto &kv : env)
        processEnv.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    init.setProcessEnvironment(processEnv);
    init.start(binPath(QStringLiteral("fake-kubo")), {QStringLiteral("init")});
    if (!init.waitForFinished(20000) || init.exitCode() != 0) {
        m_failure = QStringLiteral("fake-kubo init failed: ") + QString::fromUtf8(init.readAllStandardError());
        return;
    }

    // Port 0 instead of the fixed ports a user's daemon may hold; the daemon prints the ones it bound.
    QFile configFile(m_home.filePath(".ipfs/config"));
    if (!configFile.open(QIODevice::ReadOnly)) {
        m_failure = QStringLiteral("no fake-kubo config");
        return;
    }
    QJsonObject config = QJsonDocument::fromJson(configFile.readAll()).object();
    configFile.close();
    QJsonObject addresses = config.value("Addresses").toObject();
    addresses["API"] = QStringLiteral("/ip4/127.0.0.1/tcp/0");
    addresses["Gateway"] = QStringLiteral("/ip4/127.0.0.1/tcp/0");
    // A swarm on loopback only, so other test nodes can reach this one and nothing else can.
    addresses["Swarm"] = QJsonArray{QStringLiteral("/ip4/127.0.0.1/tcp/0")};
    config["Addresses"] = addresses;
    if (!configFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_failure = QStringLiteral("cannot write fake-kubo config");
        return;
    }
    configFile.write(QJsonDocument(config).toJson());
    configFile.close();

    auto daemon = startPeer(binPath(QStringLiteral("fake-kubo")), {QStringLiteral("daemon")}, env, kuboApiLine());
    m_daemon = std::move(daemon.process);
    m_apiPort = daemon.port;
    m_ready = m_apiPort != 0 && m_daemon->waitForOutput(QStringLiteral("Daemon is ready"), 20000);
    if (!m_ready)
        m_failure = QStringLiteral("fake-kubo not ready: ") + m_daemon->output();
}

QUrl KuboPeer::apiUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_apiPort));
}

void KuboPeer::kill()
{
    if (!m_daemon)
        return;
    m_daemon->process().kill();
    m_daemon->process().waitForFinished(5000);
}

QSet<QString> KuboPeer::pins() const
{
    return pinnedCids(apiUrl());
}

QSet<QString> pinnedCids(const QUrl &daemonApi)
{
    // Only the roots: the blocks below them are listed as indirect pins by default.
    const QByteArray body = postAndWait(QUrl(daemonApi.toString() + "/api/v0/pin/ls?type=recursive"));
    QSet<QString> out;
    const QJsonObject keys = QJsonDocument::fromJson(body).object().value("Keys").toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it)
        out.insert(it.key());
    return out;
}

QJsonArray KuboPeer::requests() const
{
    QFile log(m_home.filePath("requests.log"));
    QJsonArray out;
    if (!log.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

CdnPeer::CdnPeer(const QStringList &extraEnv, const QStringList &extraArgs)
{
    QStringList env = extraEnv;
    env << QStringLiteral("FAKE_CDN_REQUEST_LOG=") + m_dir.filePath("requests.log");
    auto peer = startPeer(binPath(QStringLiteral("fake-cdn")), QStringList{"--port", "0"} + extraArgs, env);
    m_process = std::move(peer.process);
    m_port = peer.port;
    if (m_port == 0)
        m_failure = QStringLiteral("fake-cdn not listening: ") + m_process->output();
}

QString CdnPeer::url(const QString &pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
}

QString PinPeers::cdnUrl(const QString &path, const QString &query) const
{
    return m_cdn.url(u'/' + path + (query.isEmpty() ? QString() : u'?' + query));
}

QStringList CdnPeer::requests() const
{
    QFile log(m_dir.filePath("requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

StuckListener::StuckListener()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(m_listener, 0) != 0)
        return;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
    // With a backlog of 0 one connection fills the queue; later SYNs go unanswered.
    m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(m_filler, reinterpret_cast<sockaddr *>(&addr), len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
}

StuckListener::~StuckListener()
{
    if (m_filler >= 0)
        ::close(m_filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

QString jsIpfsCommand()
{
    return qEnvironmentVariable("KOLVEX_SOURCE_DIR") + QStringLiteral("/tests/peers/js_ipfs/ipfs");
}

bool jsIpfsInstalled()
{
    return QFile::exists(qEnvironmentVariable("KOLVEX_SOURCE_DIR") +
                         QStringLiteral("/tools/ipfs-node/node_modules/ipfs/src/cli.js"));
}

QString jsIpfsOnlyPath(const QString &binDir)
{
    if (!QFile::link(jsIpfsCommand(), QDir(binDir).filePath(QStringLiteral("ipfs"))))
        return {};
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return {};
    const QString path = binDir + u':' + QFileInfo(node).path() + QStringLiteral(":/usr/bin:/bin");
    if (!QStandardPaths::findExecutable(QStringLiteral("kubo"), path.split(u':')).isEmpty())
        return {};
    return path;
}

JsIpfsPeer::JsIpfsPeer()
{
    QProcess init;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("IPFS_PATH"), m_home.filePath(QStringLiteral(".ipfs")));
    init.setProcessEnvironment(env);
    init.start(jsIpfsCommand(), {QStringLiteral("init")});
    if (!init.waitForFinished(60000) || init.exitCode() != 0) {
        m_failure = QStringLiteral("ipfs init failed: ") + QString::fromUtf8(init.readAllStandardError());
        return;
    }
    start();
}

namespace {

// Rewrites the node's Addresses: API and gateway on loopback port 0, the swarm as given.
bool rewriteAddresses(const QString &configPath, const QJsonArray &swarm)
{
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject addresses = config.value("Addresses").toObject();
    addresses["API"] = QStringLiteral("/ip4/127.0.0.1/tcp/0");
    addresses["Gateway"] = QStringLiteral("/ip4/127.0.0.1/tcp/0");
    if (!swarm.isEmpty())
        addresses["Swarm"] = swarm;
    config["Addresses"] = addresses;
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(config).toJson()) > 0;
}

}  // namespace

bool JsIpfsPeer::start()
{
    if (m_process)
        return true;
    const QString repo = m_home.filePath(QStringLiteral(".ipfs"));
    if (!rewriteAddresses(repo + QStringLiteral("/config"), {})) {
        m_failure = QStringLiteral("cannot rewrite the node's config");
        return false;
    }
    const QStringList env{QStringLiteral("HOME=") + m_home.path(), QStringLiteral("IPFS_PATH=") + repo};
    auto daemon = startPeer(jsIpfsCommand(), {QStringLiteral("daemon")}, env,
                            QRegularExpression(QStringLiteral("HTTP API listening on /ip4/127\\.0\\.0\\.1/tcp/(\\d+)")), 60000);
    if (daemon.port == 0 || !daemon.process->waitForOutput(QStringLiteral("Daemon is ready"), 60000)) {
        m_failure = QStringLiteral("js-ipfs not ready: ") + (daemon.process ? daemon.process->output() : QString());
        return false;
    }
    m_process = std::move(daemon.process);
    m_apiPort = daemon.port;
    // The swarm port it bound is kept for its next start.
    const QRegularExpressionMatch swarm = QRegularExpression(QStringLiteral("Swarm listening on (/ip4/127\\.0\\.0\\.1/tcp/\\d+)"))
                                              .match(m_process->output());
    if (swarm.hasMatch())
        rewriteAddresses(repo + QStringLiteral("/config"), QJsonArray{swarm.captured(1)});
    return true;
}

void JsIpfsPeer::stop()
{
    // Asked to end, so it releases its repository's lock (a killed node leaves it behind).
    if (m_process) {
        m_process->process().terminate();
        m_process->process().waitForFinished(20000);
    }
    m_process.reset();
    m_apiPort = 0;
}

QByteArray postAndWait(const QUrl &url, int timeoutMs)
{
    // Through the app's own HTTP layer: a real daemon refuses Qt's default User-Agent.
    const std::chrono::milliseconds limit(timeoutMs);
    const net::Response response =
        wait(net::send(net::Request::post(url, "application/octet-stream", {}).withLimits({limit, limit, limit})));
    return response.answered() ? response.body : QByteArray();
}

}  // namespace kolvex::test
