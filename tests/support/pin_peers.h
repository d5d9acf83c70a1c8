#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include "test_support.h"

namespace kolvex::test {

// The test doubles of the pinning path, each a child process that dies with its object.

// fake-kubo with a repository of its own (own HOME), API and gateway on port 0 (the ports it bound).
// extraEnv holds fault switches ("FAKE_KUBO_ADD_MODE=no-hash", ...). Requests are logged.
class KuboPeer {
public:
    explicit KuboPeer(const QStringList &extraEnv = {});
    bool ready() const { return m_ready; }
    // Why it is not ready; empty when it is.
    QString failure() const { return m_failure; }
    QUrl apiUrl() const;
    // The daemon's repository: blocks/ holds one file per block, named by its CID.
    QString repoPath() const { return m_home.filePath(QStringLiteral(".ipfs")); }
    // CIDs pinned now, read with /api/v0/pin/ls.
    QSet<QString> pins() const;
    // One JSON object per request the daemon received.
    QJsonArray requests() const;
    QString output() const { return m_daemon ? m_daemon->output() : QString(); }
    // SIGKILL, as a crash or the OOM killer ends it: no goodbye on its connections.
    void kill();

private:
    QTemporaryDir m_home;
    quint16 m_apiPort = 0;
    std::unique_ptr<ChildProcess> m_daemon;
    bool m_ready = false;
    QString m_failure;
};

// fake-cdn on a free port; requests are logged. extraArgs follow "--port 0" ("--pictures").
class CdnPeer {
public:
    explicit CdnPeer(const QStringList &extraEnv = {}, const QStringList &extraArgs = {});
    bool ready() const { return m_port != 0; }
    QString failure() const { return m_failure; }
    QString url(const QString &pathAndQuery) const;
    // "METHOD target" per request received.
    QStringList requests() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ChildProcess> m_process;
    quint16 m_port = 0;
    QString m_failure;
};

// Both peers in their default modes, for tests that only need a working daemon and CDN.
class PinPeers {
public:
    explicit PinPeers(const QStringList &cdnArgs = {}) : m_cdn({}, cdnArgs) {}
    bool ok() const { return m_kubo.ready() && m_cdn.ready(); }
    QString failure() const { return m_kubo.ready() ? m_cdn.failure() : m_kubo.failure(); }
    QUrl apiUrl() const { return m_kubo.apiUrl(); }
    // An image URL on the CDN; query switches (status=404, delay=...) go in query.
    QString cdnUrl(const QString &path, const QString &query = {}) const;
    QSet<QString> pins() const { return m_kubo.pins(); }
    KuboPeer &kubo() { return m_kubo; }
    CdnPeer &cdn() { return m_cdn; }

private:
    KuboPeer m_kubo;
    CdnPeer m_cdn;
};

// A listening socket whose accept queue is full: connecting to it hangs.
class StuckListener {
public:
    StuckListener();
    ~StuckListener();
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

// The CIDs a daemon holds pinned recursively, read with /api/v0/pin/ls?type=recursive of its API;
// empty when it does not answer.
QSet<QString> pinnedCids(const QUrl &daemonApi);

// The Kubo-like `ipfs` command over the js-ipfs node (tests/peers/js_ipfs/ipfs), for tests that
// run the app's daemon supervisor on an IPFS implementation nobody here wrote.
QString jsIpfsCommand();
// Whether the node itself is installed (scripts/install-deps.sh puts it in tools/ipfs-node).
bool jsIpfsInstalled();
// Links the wrapper into binDir as `ipfs` and gives a PATH of binDir, Node.js's directory and
// /usr/bin:/bin, so the app's supervisor finds the node and nothing a user installed as `kubo`
// or `ipfs`. Empty when that cannot be arranged.
QString jsIpfsOnlyPath(const QString &binDir);

// A second js-ipfs node ("the collector's other computer"), online on loopback, in a repository
// of its own; API and gateway on ports of its choosing. stop() and start() again keep its
// identity, its blocks and its swarm port, so peers that knew it find it again.
class JsIpfsPeer {
public:
    JsIpfsPeer();
    bool start();
    void stop();
    bool ready() const { return m_process != nullptr; }
    QString failure() const { return m_failure; }
    QUrl apiUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_apiPort)); }

private:
    QTemporaryDir m_home;
    std::unique_ptr<ChildProcess> m_process;
    quint16 m_apiPort = 0;
    QString m_failure;
};

// One POST to a URL with the tests' User-Agent, answered body (empty on failure); spins the event loop.
QByteArray postAndWait(const QUrl &url, int timeoutMs = 10000);

}  // namespace kolvex::test
