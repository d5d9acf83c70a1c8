// The peers of Preferences against real daemons: the app's node, launched by its supervisor as in
// the app, and a second fake-kubo with a swarm on loopback standing for the collector's other
// computer. Adding keeps the peer in the settings and in the node's Peering.Peers and connects
// it; bad or unreachable addresses write nothing; saved peers come back at every daemon start.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <list>
#include <memory>

#include "desktop/desktop_settings.h"
#include "ipfs/kubo_service.h"
#include "ipfs/node_api.h"
#include "network/network_settings.h"
#include "network/peers_controller.h"
#include "support/pin_peers.h"
#include "support/test_support.h"
#include "util/plural_forms.h"

using namespace kolvex;
using namespace kolvex::test;
using namespace std::chrono_literals;

namespace {

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
}

// A fake-kubo whose swarm listens on 127.0.0.1: another computer of the collector.
class OtherComputer {
public:
    OtherComputer()
    {
        const QStringList env{"HOME=" + m_home.path(), "IPFS_PATH=" + m_home.filePath(".ipfs")};
        ChildProcess init(binPath("fake-kubo"), {"init"}, env);
        if (!init.process().waitForFinished(20000) || init.process().exitCode() != 0)
            return;
        const QString configPath = m_home.filePath(".ipfs/config");
        QJsonObject config = readJson(configPath);
        QJsonObject addresses = config["Addresses"].toObject();
        addresses["API"] = "/ip4/127.0.0.1/tcp/0";
        addresses["Gateway"] = "/ip4/127.0.0.1/tcp/0";
        addresses["Swarm"] = QJsonArray{QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(m_swarmPort.at(0))};
        config["Addresses"] = addresses;
        writeJson(configPath, config);
        m_peerId = config["Identity"].toObject()["PeerID"].toString();
        auto daemon = startPeer(binPath("fake-kubo"), {"daemon"}, env, kuboApiLine());
        m_daemon = std::move(daemon.process);
        if (daemon.port == 0 || !m_daemon->waitForOutput("Daemon is ready", 20000))
            m_daemon.reset();
    }

    bool ready() const { return m_daemon && !m_peerId.isEmpty(); }
    QString peerId() const { return m_peerId; }
    QString address() const { return QStringLiteral("/ip4/127.0.0.1/tcp/%1/p2p/%2").arg(m_swarmPort.at(0)).arg(m_peerId); }
    QString transport() const { return QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(m_swarmPort.at(0)); }

private:
    QTemporaryDir m_home;
    AppPorts m_swarmPort{1};
    std::unique_ptr<ChildProcess> m_daemon;
    QString m_peerId;
};

}  // namespace

class TestPeersController : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::list<ScopedEnv> m_env;
    QTemporaryDir m_bundle;
    std::unique_ptr<AppPorts> m_ports;
    std::unique_ptr<KuboService> m_kubo;
    std::unique_ptr<PeersController> m_peers;

    QString configPath() const { return m_home->file(".ipfs/config"); }
    QJsonValue peering() const { return readJson(configPath())["Peering"].toObject()["Peers"]; }

    // The app's node as the app runs it: the supervisor launches fake-kubo from the bundle.
    void startNode()
    {
        KuboServiceOptions o;
        o.apiPort = m_ports->at(0);
        o.gatewayPort = m_ports->at(1);
        o.swarmPort = m_ports->at(2);
        o.readinessTimeout = 15000ms;
        o.killWait = 2000ms;
        o.bundleDir = m_bundle.path();
        if (!m_kubo)
            m_kubo = std::make_unique<KuboService>(o);
        if (!m_peers)
            m_peers = std::make_unique<PeersController>(m_kubo.get(), 200ms);
        wait(m_kubo->start());
        QVERIFY2(m_kubo->status() == KuboStatus::Ready, qPrintable(m_kubo->errorMessage()));
    }

    QStringList connectedIds() const
    {
        QStringList ids;
        for (const auto &peer : wait(m_kubo->node().swarmPeers()))
            ids.append(peer.peerId);
        return ids;
    }

private slots:
    void initTestCase()
    {
        installEnglishPluralForms();
        QDir().mkpath(m_bundle.filePath("Resources"));
        QVERIFY(QFile::link(binPath("fake-kubo"), m_bundle.filePath("Resources/kubo")));
    }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_env.emplace_back("XDG_CONFIG_HOME", std::nullopt);
        m_env.emplace_back("IPFS_PATH", std::nullopt);
        // An unreachable peer is given up on quickly.
        m_env.emplace_back("FAKE_KUBO_DIAL_TIMEOUT_MS", QByteArray("2000"));
        m_ports = std::make_unique<AppPorts>();
        QVERIFY(m_ports->ok());
    }

    void cleanup()
    {
        m_peers.reset();
        if (m_kubo)
            wait(m_kubo->stop());
        m_kubo.reset();
        m_ports.reset();
        m_env.clear();
        m_home.reset();
    }

    void addConnectsKeepsAndRemoves()
    {
        OtherComputer other;
        QVERIFY(other.ready());
        startNode();

        // This device: the node's own identity, each address naming it.
        QTRY_VERIFY(!m_peers->devicePeerId().isEmpty());
        QCOMPARE(m_peers->deviceProblem(), QString());
        QVERIFY(!m_peers->deviceAddresses().isEmpty());
        for (const QString &address : m_peers->deviceAddresses())
            QVERIFY2(address.endsWith("/p2p/" + m_peers->devicePeerId()), qPrintable(address));
        QCOMPARE(m_peers->devicePeerId(), readJson(configPath())["Identity"].toObject()["PeerID"].toString());

        QVERIFY(wait(m_peers->addPeer(other.address())));
        QCOMPARE(m_peers->addProblem(), QString());
        QCOMPARE(NetworkSettings().peers(), QStringList{other.address()});
        QCOMPARE(m_peers->peers()->count(), 1);
        QCOMPARE(m_peers->peers()->rows()[0].state, PeerListModel::State::Connected);
        QCOMPARE(m_peers->connectedCount(), 1);
        // Kept by the node itself too (Kubo's peering keeps and redials it).
        const QJsonArray expected{QJsonObject{{"ID", other.peerId()}, {"Addrs", QJsonArray{other.transport()}}}};
        QCOMPARE(peering().toArray(), expected);
        QVERIFY(connectedIds().contains(other.peerId()));

        // The state follows the node's connections while Preferences watches.
        m_peers->setWatching(true);
        wait(m_peers->refreshStates());
        QCOMPARE(m_peers->peers()->rows()[0].state, PeerListModel::State::Connected);

        // The same peer twice is refused before anything is sent.
        QVERIFY(!wait(m_peers->addPeer("  " + other.address())));
        QCOMPARE(m_peers->addProblem(), QString("This peer is already in the list."));

        wait(m_peers->removePeer(other.peerId()));
        m_peers->setWatching(false);
        QCOMPARE(m_peers->peers()->count(), 0);
        QCOMPARE(NetworkSettings().peers(), QStringList());
        QCOMPARE(peering().toArray(), QJsonArray());
    }

    void refusedAddressesWriteNothing_data()
    {
        QTest::addColumn<QString>("kind");  // "malformed", "closed port", "wrong peer"
        QTest::addColumn<QString>("problemStart");
        QTest::newRow("malformed: port out of range") << "malformed" << "“/tcp/70000”: the port must be";
        QTest::newRow("nothing listens there") << "closed port" << "Not reachable: ";
        QTest::newRow("another node answers there") << "wrong peer" << "Not reachable: ";
    }

    void refusedAddressesWriteNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problemStart);
        OtherComputer other;
        QVERIFY(other.ready());
        startNode();
        const QByteArray configBefore = QJsonDocument(readJson(configPath())).toJson();

        QString text;
        if (kind == u"malformed")
            text = "/ip4/127.0.0.1/tcp/70000/p2p/" + other.peerId();
        else if (kind == u"closed port")
            text = QStringLiteral("/ip4/127.0.0.1/tcp/%1/p2p/%2").arg(closedPort()).arg(other.peerId());
        else  // the other computer's swarm, but a peer ID it does not have
            text = other.transport() + "/p2p/12D3KooW9tJMax94Lrqw7Y5Qw36viGQAS2gTEPQ5Wg1vTk7xPfQs";

        QSignalSpy adding(m_peers.get(), &PeersController::addingChanged);
        QVERIFY(!wait(m_peers->addPeer(text)));
        QVERIFY2(m_peers->addProblem().startsWith(problemStart), qPrintable(m_peers->addProblem()));
        QVERIFY(!m_peers->adding());
        // A malformed text never reaches the node.
        QCOMPARE(adding.count(), kind == u"malformed" ? 0 : 2);
        QCOMPARE(m_peers->peers()->count(), 0);
        QCOMPARE(NetworkSettings().peers(), QStringList());
        QCOMPARE(QJsonDocument(readJson(configPath())).toJson(), configBefore);
        QVERIFY(!connectedIds().contains(other.peerId()));
    }

    void withoutADaemonNothingIsTried()
    {
        OtherComputer other;
        QVERIFY(other.ready());
        KuboServiceOptions o;
        o.apiPort = closedPort();
        m_kubo = std::make_unique<KuboService>(o);
        m_peers = std::make_unique<PeersController>(m_kubo.get());
        QCOMPARE(m_peers->deviceProblem(), QString("The IPFS daemon is not running."));
        QVERIFY(!wait(m_peers->addPeer(other.address())));
        QCOMPARE(m_peers->addProblem(), QString("The IPFS daemon is not running: start it, then add the peer."));
        QCOMPARE(NetworkSettings().peers(), QStringList());
        m_peers.reset();
        m_kubo.reset();
    }

    // A peer saved earlier is dialled when the daemon starts, and a node whose repository was made
    // again gets it back in its Peering.Peers.
    void savedPeersComeBackAtEveryStart()
    {
        OtherComputer other;
        QVERIFY(other.ready());
        startNode();
        QVERIFY(wait(m_peers->addPeer(other.address())));
        wait(m_kubo->stop());
        m_peers.reset();

        // A new repository: nothing of the peer is left in the node.
        QVERIFY(QDir(m_home->file(".ipfs")).removeRecursively());
        startNode();
        QCOMPARE(m_peers->peers()->count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_peers->peers()->rows()[0].state, PeerListModel::State::Connected, 10000);
        QVERIFY(connectedIds().contains(other.peerId()));
        QTRY_COMPARE(peering().toArray().size(), 1);
        QCOMPARE(peering().toArray()[0].toObject()["ID"].toString(), other.peerId());
    }

    // Removed while the daemon was stopped: gone from the node's Peering.Peers at its next start.
    void removedWhileStoppedLeavesTheNodeAtNextStart()
    {
        OtherComputer other;
        QVERIFY(other.ready());
        startNode();
        QVERIFY(wait(m_peers->addPeer(other.address())));
        QCOMPARE(peering().toArray().size(), 1);
        wait(m_kubo->stop());
        wait(m_peers->removePeer(other.peerId()));
        QCOMPARE(peering().toArray().size(), 1);  // the node's config is not touched while it is down
        startNode();
        QTRY_COMPARE(peering().toArray(), QJsonArray());
        QCOMPARE(NetworkSettings().removedPeerIds(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestPeersController)
#include "tst_peers_controller.moc"
