// The archive calls against an IPFS node nobody here wrote: js-ipfs behind the Kubo-like `ipfs`
// command of tests/peers/js_ipfs, started by the app's own supervisor. Known differences the
// app allows for: numbers of repo/stat come as JSON text, pin/verify answers 404, CIDs are
// base58btc.
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <list>

#include "ipfs/node_api.h"
#include "archive/car_export.h"
#include "archive/car_file.h"
#include "ipfs/cid.h"
#include "ipfs/kubo_service.h"
#include "pin_peers.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using namespace std::chrono_literals;

class TestArchiveRealNode : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_bin;
    std::unique_ptr<QTemporaryDir> m_bundle;
    std::list<ScopedEnv> m_env;
    std::unique_ptr<KuboService> m_service;
    std::unique_ptr<AppPorts> m_ports;

private slots:
    void initTestCase()
    {
        if (!jsIpfsInstalled())
            QSKIP("the js-ipfs node is not installed in tools/ipfs-node: run scripts/install-deps.sh");
        m_home = std::make_unique<TempHome>();
        m_bin = std::make_unique<QTemporaryDir>();
        m_bundle = std::make_unique<QTemporaryDir>();
        const QString path = jsIpfsOnlyPath(m_bin->path());
        QVERIFY2(!path.isEmpty(), "the node wrapper cannot be offered as `ipfs` (no node, or a `kubo` on PATH)");
        m_env.emplace_back("PATH", path.toUtf8());
        m_env.emplace_back("IPFS_PATH", std::nullopt);
        m_ports = std::make_unique<AppPorts>();
        QVERIFY(m_ports->ok());
        KuboServiceOptions o;
        o.apiPort = m_ports->at(0);
        o.gatewayPort = m_ports->at(1);
        o.swarmPort = m_ports->at(2);
        o.readinessTimeout = 60000ms;
        o.killWait = 10000ms;
        o.bundleDir = m_bundle->path();
        m_service = std::make_unique<KuboService>(o);
        wait(m_service->start());
        QVERIFY2(m_service->status() == KuboStatus::Ready, qPrintable(m_service->errorMessage()));
    }

    void cleanupTestCase()
    {
        if (m_service)
            wait(m_service->stop());
        m_service.reset();
        m_env.clear();
        m_ports.reset();
    }

    // Size, export of every pinned CID into checked CAR files, and a gc that frees an unpinned
    // asset's blocks; pin/verify is not there, and the client says so.
    void storageExportAndGc()
    {
        const QUrl api(QStringLiteral("http://127.0.0.1:%1").arg(m_service->options().apiPort));
        CdnPeer cdn;
        QVERIFY2(cdn.ready(), qPrintable(cdn.failure()));
        PinService pins(*wait(openAppDatabase()), api);
        const QStringList paths{"/img/archive/a.png", "/img/archive/b.png", "/img/archive/large.png?size=700000"};
        for (const QString &path : paths) {
            Pin pin;
            pin.nftId = QStringLiteral("item:") + path.section(u'/', -1);
            pin.assetUrl = cdn.url(path);
            wait(pins.repository.upsert(pin));
            wait(pins.pinAsset(pin.nftId, pin.assetUrl, QString()));
        }
        const QList<Pin> rows = wait(pins.repository.getAll());
        QCOMPARE(rows.size(), paths.size());
        for (const Pin &row : rows)
            QVERIFY2(row.status == PinStatus::pinned, qPrintable(row.errorMessage.value_or("")));

        NodeApi node(api);
        const RepoStat before = wait(node.repoStat(true));
        QVERIFY2(before.size > 700000, qPrintable(QString::number(before.size)));

        QTemporaryDir out;
        for (const Pin &row : rows) {
            const CarExport exported = wait(exportCarFile(node, row.cid, QDir(out.path())));
            QVERIFY2(exported.failure.isEmpty(), qPrintable(exported.failure));
            QString text;
            QTextStream stream(&text);
            QVERIFY2(verifyCarFile(QDir(out.path()).filePath(exported.fileName), stream) == 0, qPrintable(text));
        }
        QCOMPARE(QDir(out.path()).entryList({"*.car"}, QDir::Files).size(), paths.size());

        QVERIFY_THROWS_EXCEPTION(UnsupportedCallError, wait(node.pinVerify()));
        QVERIFY(wait(node.isPinned(rows.first().cid)));

        // The small unpinned asset is what a gc may remove.
        const Pin dropped = rows.first();
        postAndWait(QUrl(api.toString() + "/api/v0/pin/rm?arg=" + dropped.cid));
        QVERIFY(!wait(node.isPinned(dropped.cid)));
        const int removed = wait(node.repoGc());
        QVERIFY2(removed >= 1, qPrintable(QString::number(removed)));
        const RepoStat after = wait(node.repoStat(true));
        QVERIFY2(after.size < before.size, qPrintable(QStringLiteral("%1 -> %2").arg(before.size).arg(after.size)));
        // What stays pinned still exports whole.
        const CarExport again = wait(exportCarFile(node, rows.last().cid, QDir(out.path())));
        QVERIFY2(again.failure.isEmpty(), qPrintable(again.failure));
    }
};

QTEST_GUILESS_MAIN(TestArchiveRealNode)
#include "tst_archive_realnode.moc"
