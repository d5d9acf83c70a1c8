// The app's daemon supervisor and pin pipeline against an IPFS node nobody here wrote: js-ipfs
// behind the Kubo-like `ipfs` command of tests/peers/js_ipfs, found on PATH as a user's install
// would be. Each test has its own HOME (so its own ~/.ipfs) and its own ports.
//
// Known differences from Kubo that the assertions allow for: the node names CIDv1 in base58btc
// ("zb2...") where Kubo writes base32 ("bafk..."), so CIDs are compared by value.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QtTest>

#include <list>

#include "ipfs/cid.h"
#include "ipfs/kubo_service.h"
#include "ipfs/node_api.h"
#include "network/peers_controller.h"
#include "net/http.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "support/pin_peers.h"
#include "support/test_support.h"
#include "unixfs_cid.h"

using namespace kolvex;
using namespace kolvex::test;
using namespace std::chrono_literals;

namespace {

QJsonObject readJson(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

QUrl apiUrl(const KuboServiceOptions &o)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(o.apiPort));
}

// The node's own answer to /api/v0/version (empty when it does not answer).
QString nodeVersion(const KuboServiceOptions &o)
{
    return QJsonDocument::fromJson(postAndWait(QUrl(apiUrl(o).toString() + "/api/v0/version"))).object()["Version"].toString();
}

}  // namespace

class TestRealNode : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_bin;
    std::unique_ptr<QTemporaryDir> m_bundle;
    std::list<ScopedEnv> m_env;
    std::unique_ptr<KuboService> m_service;
    std::unique_ptr<AppPorts> m_ports;

    KuboServiceOptions options() const
    {
        KuboServiceOptions o;
        o.apiPort = m_ports->at(0);
        o.gatewayPort = m_ports->at(1);
        o.swarmPort = m_ports->at(2);
        o.pollInterval = 1000ms;
        o.readinessTimeout = 60000ms;
        o.killWait = 10000ms;
        o.bundleDir = m_bundle->path();
        return o;
    }

    // Starts the app's supervisor on a fresh HOME; prints how long the node took to be ready.
    KuboService &startNode(const KuboServiceOptions &o)
    {
        m_service = std::make_unique<KuboService>(o);
        QElapsedTimer timer;
        timer.start();
        wait(m_service->start());
        qInfo("node start (init, config rewrite, daemon until ready): %lld ms", timer.elapsed());
        return *m_service;
    }

private slots:
    void initTestCase()
    {
        if (!requireIndependentPeer(jsIpfsInstalled(),
                                    QStringLiteral("the js-ipfs node is not installed in tools/ipfs-node: run scripts/install-deps.sh")))
            return;
    }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_bin = std::make_unique<QTemporaryDir>();
        m_bundle = std::make_unique<QTemporaryDir>();
        const QString path = jsIpfsOnlyPath(m_bin->path());
        QVERIFY2(!path.isEmpty(), "the node wrapper cannot be offered as `ipfs` (no node, or a `kubo` on PATH)");
        m_env.emplace_back("PATH", path.toUtf8());
        m_env.emplace_back("IPFS_PATH", std::nullopt);
        m_ports = std::make_unique<AppPorts>();
        QVERIFY(m_ports->ok());
    }

    void cleanup()
    {
        if (m_service) {
            wait(m_service->stop());
            m_service.reset();
        }
        while (!m_env.empty())
            m_env.pop_back();
        m_bin.reset();
        m_bundle.reset();
        m_home.reset();
        m_ports.reset();
    }

    // Finds, initialises, configures, launches, polls, is adopted by a second supervisor, stops.
    void superviseNode()
    {
        const auto o = options();
        auto &s = startNode(o);
        QVERIFY2(s.status() == KuboStatus::Ready, qPrintable(s.errorMessage()));

        // The app's rewrite is what the node runs with: it answers on the ports the app chose.
        const auto config = readJson(m_home->file(".ipfs/config"));
        QCOMPARE(config["Addresses"]["API"].toString(), QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(o.apiPort));
        QCOMPARE(config["Addresses"]["Gateway"].toString(), QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(o.gatewayPort));
        QCOMPARE(config["Swarm"]["ConnMgr"]["HighWater"].toInt(), 50);
        QCOMPARE(config["Bootstrap"].toArray().size(), 0);
        QVERIFY(!config["Addresses"].toObject().contains("RPC"));
        const QString version = nodeVersion(o);
        QVERIFY2(!version.isEmpty(), "the node does not answer on the API port the app configured");

        // The statistics poll reads the node's version and its (offline: zero) peers.
        QVERIFY2(waitUntil([&] { return s.version() == version; }, 10000),
                 qPrintable(QStringLiteral("version polled: %1, node says %2").arg(s.versionValue(), version)));
        QCOMPARE(s.peerCount(), 0);

        // A second app instance adopts the running node instead of launching another.
        {
            KuboService second(o);
            wait(second.start());
            QVERIFY2(second.status() == KuboStatus::Ready, qPrintable(second.errorMessage()));
            QCOMPARE(second.version(), std::optional<QString>(version));
            wait(second.stop());
            QCOMPARE(nodeVersion(o), version);  // an adopted daemon keeps running
        }

        QElapsedTimer timer;
        timer.start();
        wait(s.stop());
        qInfo("node stop (SIGTERM until exit): %lld ms", timer.elapsed());
        QCOMPARE(s.status(), KuboStatus::Idle);
        QVERIFY(waitUntil([&] { return s.lastExitCode().has_value(); }, 10000));
        QCOMPARE(s.lastExitCode(), std::optional<int>(0));
        QVERIFY(nodeVersion(o).isEmpty());

        // A second start on the same repository: no second init, the node comes back.
        wait(s.start());
        QVERIFY2(s.status() == KuboStatus::Ready, qPrintable(s.errorMessage()));
        QCOMPARE(nodeVersion(o), version);
    }

    // Pin All of a small collection from the CDN peer, the node's pins, then an unpin.
    void pinCollection()
    {
        const auto o = options();
        auto &s = startNode(o);
        QVERIFY2(s.status() == KuboStatus::Ready, qPrintable(s.errorMessage()));
        CdnPeer cdn;
        QVERIFY2(cdn.ready(), qPrintable(cdn.failure()));

        // A one-block image, a few small ones and one of several 256 KiB chunks under a root node.
        const QStringList paths{"/img/realnode/cover.png", "/img/realnode/a.png", "/img/realnode/b.png",
                                "/img/realnode/large.png?size=700000"};
        PinService pins(*wait(openAppDatabase()), apiUrl(o));
        QHash<QString, QString> kuboCid;  // asset URL -> CID Kubo computes for its bytes
        for (const auto &path : paths) {
            const QString url = cdn.url(path);
            QNetworkAccessManager nam;
            std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(url))));
            QVERIFY(waitUntil([&] { return reply->isFinished(); }));
            kuboCid.insert(url, fakekubo::cidToString(fakekubo::importFile(reply->readAll()).root));
            Pin pin;
            pin.nftId = QStringLiteral("item:") + path.section(u'/', -1);
            pin.assetUrl = url;
            pin.cid = kuboCid.value(url);
            wait(pins.repository.upsert(pin));
        }

        QList<PinProgress> events;
        QElapsedTimer timer;
        timer.start();
        auto runAll = [&]() -> QCoro::Task<> {
            auto stream = pins.pinAllPendingWithProgress([] { return false; });
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
                events.append(*it);
        };
        wait(runAll());
        qInfo("Pin All of %lld assets: %lld ms", qint64(paths.size()), timer.elapsed());

        const auto rows = wait(pins.repository.getAll());
        QCOMPARE(rows.size(), paths.size());
        const QSet<QString> listed = pinnedCids(apiUrl(o));
        for (const Pin &row : rows) {
            QVERIFY2(row.status == PinStatus::pinned, qPrintable(row.assetUrl + ": " + row.errorMessage.value_or("")));
            // The node computed the CID Kubo does for the same bytes (in another multibase).
            QVERIFY2(sameCid(row.cid, kuboCid.value(row.assetUrl)),
                     qPrintable(QStringLiteral("%1: row %2, Kubo %3").arg(row.assetUrl, row.cid, kuboCid.value(row.assetUrl))));
            QVERIFY2(std::any_of(listed.begin(), listed.end(), [&](const QString &c) { return sameCid(c, row.cid); }),
                     qPrintable(row.cid + QStringLiteral(" is not among the node's pins")));
        }
        QCOMPARE(events.size(), paths.size());
        QCOMPARE(events.last().completed, events.last().total);

        // Unpinning sets the row back to pending and the node drops the pin.
        const Pin unpinned = rows.first();
        wait(pins.unpinAsset(unpinned));
        QCOMPARE(wait(pins.repository.getOne(unpinned.nftId, unpinned.assetUrl))->status, PinStatus::pending);
        auto stillPinned = [&] {
            const auto now = pinnedCids(apiUrl(o));
            return std::any_of(now.begin(), now.end(), [&](const QString &c) { return sameCid(c, unpinned.cid); });
        };
        QVERIFY2(waitUntil([&] { return !stillPinned(); }, 10000), "the node still holds the unpinned CID");
        QCOMPARE(pinnedCids(apiUrl(o)).size(), paths.size() - 1);

        // Reconcile reads the node's streamed recursive pins (base58btc here, base32 in the rows):
        // nothing is missing, then a pin removed behind the app's back is found and queued again.
        QCOMPARE(wait(pins.reconcile()), 0);
        const Pin removed = rows.at(1);
        postAndWait(QUrl(apiUrl(o).toString() + "/api/v0/pin/rm?arg=" + removed.cid));
        QCOMPARE(wait(pins.reconcile()), 1);
        QCOMPARE(wait(pins.repository.getOne(removed.nftId, removed.assetUrl))->status, PinStatus::pending);
        QCOMPARE(wait(pins.repository.getOne(rows.at(2).nftId, rows.at(2).assetUrl))->status, PinStatus::pinned);
    }

    // The collector's other computer holds the pictures and the CDN has none of them: Pin All
    // pins every asset from that node by CID, with its bytes. With it gone, the run ends in a
    // clear error within the limit; with it back, retrying pins them all.
    void pinFromAnotherNode()
    {
        const auto o = options();
        auto &s = startNode(o);
        QVERIFY2(s.status() == KuboStatus::Ready, qPrintable(s.errorMessage()));
        JsIpfsPeer other;
        QVERIFY2(other.ready(), qPrintable(other.failure()));
        CdnPeer cdn;
        QVERIFY2(cdn.ready(), qPrintable(cdn.failure()));

        NodeApi otherNode(other.apiUrl());
        NodeApi ownNode(apiUrl(o));
        const QStringList paths{"/img/other/a.png", "/img/other/b.png", "/img/other/large.png?size=700000"};
        QHash<QString, QByteArray> bytes;  // CID -> picture
        PinService pins(*wait(openAppDatabase()), ownNode);
        pins.networkFetch.timeLimit = 8s;
        QList<Pin> rows;
        for (const auto &path : paths) {
            const QByteArray picture = wait(net::send(net::Request::get(QUrl(cdn.url(path))))).body;
            const QString cid = wait(otherNode.add(path.section(u'/', -1).section(u'?', 0, 0), picture));
            bytes.insert(cid, picture);
            Pin pin;
            pin.nftId = QStringLiteral("item:") + path.section(u'/', -1);
            pin.assetUrl = cdn.url(path + (path.contains(u'?') ? QStringLiteral("&status=404") : QStringLiteral("?status=404")));
            pin.cid = cid;
            rows.append(pin);
            wait(pins.repository.upsert(pin));
        }
        // The collector adds the other computer in Preferences → Peers. This node kind keeps no
        // peering config of its own: the app dials it, and dials it again at each start.
        PeersController peers(&s);
        const QString otherAddress = wait(otherNode.id()).addresses.value(0);
        QVERIFY2(wait(peers.addPeer(otherAddress)), qPrintable(peers.addProblem()));

        auto runAll = [&]() -> QCoro::Task<QList<PinProgress>> {
            QList<PinProgress> events;
            auto stream = pins.pinAllPendingWithProgress([] { return false; });
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
                events.append(*it);
            co_return events;
        };
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(wait(runAll()).size(), paths.size());
        qInfo("Pin All of %lld assets from the other node: %lld ms", qint64(paths.size()), timer.elapsed());
        for (const Pin &row : rows) {
            const Pin now = *wait(pins.repository.getOne(row.nftId, row.assetUrl));
            QVERIFY2(now.status == PinStatus::pinned, qPrintable(now.errorMessage.value_or(QString())));
            QCOMPARE(now.source, PinSource::network);
            QCOMPARE(now.sourceNote.value_or(QString()), QStringLiteral("HTTP 404"));
            // The bytes this node serves are the other node's.
            const QUrl gateway(QStringLiteral("http://127.0.0.1:%1/ipfs/%2").arg(o.gatewayPort).arg(row.cid));
            QCOMPARE(wait(net::send(net::Request::get(gateway))).body, bytes.value(row.cid));
        }

        // The other computer is off, and this node no longer has the blocks.
        other.stop();
        for (const Pin &row : rows)
            wait(pins.unpinAsset(*wait(pins.repository.getOne(row.nftId, row.assetUrl))));
        wait(ownNode.repoGc());
        timer.restart();
        // Each asset's own failure: the run goes on to the next, and each fetch ends at its limit.
        const auto failedRun = wait(runAll());
        QCOMPARE(failedRun.size(), paths.size());
        for (const PinProgress &event : failedRun) {
            QCOMPARE(event.pin.status, PinStatus::error);
            QCOMPARE(event.pin.errorMessage.value_or(QString()),
                     QStringLiteral("Not on the CDN (HTTP 404) and no peer had it within 8 s."));
        }
        QVERIFY2(timer.elapsed() < qint64(paths.size()) * 8000 + 15000, "a fetch outlived its time limit");

        // It is back: the node connects again and Retry all pins every asset.
        QVERIFY2(other.start(), qPrintable(other.failure()));
        wait(peers.connectSaved());
        for (const Pin &row : rows) {
            Pin pending = row;
            wait(pins.repository.upsert(pending));
        }
        QCOMPARE(wait(runAll()).size(), paths.size());
        for (const Pin &row : rows)
            QCOMPARE(wait(pins.repository.getOne(row.nftId, row.assetUrl))->status, PinStatus::pinned);
    }
};

QTEST_GUILESS_MAIN(TestRealNode)
#include "tst_realnode.moc"
