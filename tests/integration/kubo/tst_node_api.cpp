#include <QBuffer>
#include <QRandomGenerator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "ipfs/cid.h"
#include "ipfs/node_api.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "pin_peers.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;

// The gateway against fake-kubo, which answers as Kubo does: each call's typed answer and the
// one error type.
class TstNodeApi : public QObject {
    Q_OBJECT

private slots:
    void pinLifecycle()
    {
        KuboPeer kubo;
        QVERIFY2(kubo.ready(), qPrintable(kubo.failure()));
        NodeApi node(kubo.apiUrl());
        QVERIFY(!wait(node.version()).isEmpty());

        const QString cid = wait(node.add(QStringLiteral("a.png"), QByteArray("picture bytes")));
        QVERIFY(decodeCid(cid));
        QVERIFY(wait(node.pinLs()).contains(cid));
        QVERIFY(wait(node.isPinned(cid)));

        wait(node.pinRm(cid));
        QVERIFY(!wait(node.isPinned(cid)));
        QVERIFY(!kubo.pins().contains(cid));
        // Removing a pin that is gone is done, not a failure.
        wait(node.pinRm(cid));

        const RepoStat stat = wait(node.repoStat(true));
        QVERIFY(stat.size > 0);
        QCOMPARE(stat.objects, qint64(-1));
        QCOMPARE(wait(node.swarmPeers()).size(), 0);

        QBuffer car;
        QVERIFY(car.open(QIODevice::WriteOnly));
        const QString kept = wait(node.add(QStringLiteral("b.png"), QByteArray("kept bytes")));
        QVERIFY(wait(node.dagExport(kept, &car)) > 0);
        QCOMPARE(car.size(), car.data().size());
    }

    // A call the node does not have, an error answer and no node at all, each as the one error
    // type with what the node said.
    void failures()
    {
        KuboPeer kubo({QStringLiteral("FAKE_KUBO_UNSUPPORTED=id")});
        QVERIFY2(kubo.ready(), qPrintable(kubo.failure()));
        NodeApi node(kubo.apiUrl());
        try {
            wait(node.id());
            QFAIL("this node has no id call");
        } catch (const UnsupportedCallError &e) {
            QCOMPARE(e.message(), QStringLiteral("This IPFS node does not support id"));
            QCOMPARE(e.details().status, 404);
        }
        try {
            wait(node.dagExport(QStringLiteral("bafkreinotacidatall"), nullptr));
            QFAIL("an unreadable CID is refused");
        } catch (const NodeError &e) {
            QVERIFY(e.answered());
            QVERIFY(!e.refused());
            QVERIFY2(e.message().startsWith(QStringLiteral("HttpException [bad response]: status ")), qPrintable(e.message()));
            QVERIFY(!e.details().nodeMessage.isEmpty());
            QVERIFY(e.message().contains(e.details().nodeMessage));
        }

        // Nothing listens: the connection is refused.
        NodeApi gone(NodeApi::apiUrlOf(QStringLiteral("127.0.0.1"), closedPort()));
        try {
            wait(gone.version());
            QFAIL("nothing listens");
        } catch (const NodeError &e) {
            QVERIFY(!e.answered());
            QVERIFY(e.refused());
            QVERIFY2(e.message().contains(QStringLiteral("[connection error]")), qPrintable(e.message()));
        }
    }

    // Two nodes: one's identity, a connection both ways, a pin fetched from the other by CID
    // with the node's progress, and the peering config written to the node's config file.
    void twoNodes()
    {
        KuboPeer own;
        KuboPeer other;
        QVERIFY2(own.ready() && other.ready(), qPrintable(own.failure() + other.failure()));
        NodeApi ownNode(own.apiUrl());
        NodeApi otherNode(other.apiUrl());
        const NodeIdentity identity = wait(otherNode.id());
        QVERIFY(identity.peerId.startsWith(u"12D3KooW"));
        QCOMPARE(identity.addresses.size(), 1);
        QVERIFY2(identity.addresses[0].startsWith(u"/ip4/127.0.0.1/tcp/") &&
                     identity.addresses[0].endsWith(QStringLiteral("/p2p/") + identity.peerId),
                 qPrintable(identity.addresses[0]));

        QByteArray picture(700 * 1024, Qt::Uninitialized);
        QRandomGenerator bytes(7);  // no two leaves alike
        for (char &c : picture)
            c = char(bytes.bounded(256));
        const QString cid = wait(otherNode.add(QStringLiteral("p.png"), picture));

        wait(ownNode.swarmConnect(identity.addresses[0]));
        const auto peers = wait(ownNode.swarmPeers());
        QCOMPARE(peers.size(), 1);
        QCOMPARE(peers[0].peerId, identity.peerId);
        QCOMPARE(wait(otherNode.swarmPeers()).size(), 1);  // connections go both ways

        QList<qint64> progress;
        wait(ownNode.pinAdd(cid, [&](qint64 blocks) { progress.append(blocks); }));
        QVERIFY(own.pins().contains(cid));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), qint64(4));  // three 256 KiB leaves and their root

        // A peer that is not there, or an address without its peer ID, is the node's failure.
        try {
            wait(ownNode.swarmConnect(QStringLiteral("/ip4/127.0.0.1/tcp/%1/p2p/%2").arg(closedPort()).arg(identity.peerId)));
            QFAIL("nothing listens there");
        } catch (const NodeError &e) {
            QVERIFY2(e.details().nodeMessage.contains(QStringLiteral("connection refused")), qPrintable(e.message()));
        }
        try {
            wait(ownNode.swarmConnect(QStringLiteral("/ip4/127.0.0.1/tcp/4001")));
            QFAIL("no peer ID");
        } catch (const NodeError &e) {
            QCOMPARE(e.details().nodeMessage, QStringLiteral("invalid p2p multiaddr"));
        }

        const QJsonArray peering{QJsonObject{{"ID", identity.peerId}, {"Addrs", QJsonArray{identity.addresses[0]}}}};
        QCOMPARE(wait(ownNode.config(QStringLiteral("Peering.Peers"))), QJsonValue(QJsonValue::Null));
        wait(ownNode.setConfig(QStringLiteral("Peering.Peers"), peering));
        QCOMPARE(wait(ownNode.config(QStringLiteral("Peering.Peers"))), QJsonValue(peering));
        QFile config(own.repoPath() + QStringLiteral("/config"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(config.readAll()).object().value("Peering").toObject().value("Peers"), QJsonValue(peering));
    }

    // A CID no peer has: the node keeps looking until the caller stops, as the daemon does.
    void pinAddWaitsForAPeer()
    {
        KuboPeer own;
        QVERIFY2(own.ready(), qPrintable(own.failure()));
        NodeApi ownNode(own.apiUrl());
        int ticks = 0;
        try {
            wait(ownNode.pinAdd(QStringLiteral("bafkreiaxnnnb7qz2focittuqq3ya25q7rcv3bqynnczfzao63vdypgdzha"), {},
                                [&] { return ++ticks >= 2; }));
            QFAIL("nobody has it");
        } catch (const NodeError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("[stopped]")), qPrintable(e.message()));
        }
        QVERIFY(own.pins().isEmpty());
    }

    // A pin that finds the daemon gone says so on the gateway, where the supervisor listens; a
    // refusal by a daemon that is there does not.
    void pinReportsTheDaemonGone()
    {
        TempHome home;
        CdnPeer cdn;
        QVERIFY2(cdn.ready(), qPrintable(cdn.failure()));
        NodeApi gone(NodeApi::apiUrlOf(QStringLiteral("127.0.0.1"), closedPort()));
        PinService pins(*wait(openAppDatabase()), gone);
        QSignalSpy spy(&gone, &NodeApi::unreachable);
        Pin pin;
        pin.nftId = QStringLiteral("item:1");
        pin.assetUrl = cdn.url(QStringLiteral("/1.png"));
        wait(pins.repository.upsert(pin));
        wait(pins.pinAsset(pin.nftId, pin.assetUrl, QString()));
        QCOMPARE(spy.size(), 1);
        QVERIFY2(spy.first().first().toString().contains(QStringLiteral("[connection error]")),
                 qPrintable(spy.first().first().toString()));
        QCOMPARE(wait(pins.repository.getOne(pin.nftId, pin.assetUrl))->status, PinStatus::error);

        KuboPeer refusing(QStringList{QStringLiteral("FAKE_KUBO_ADD_STATUS=500")});
        QVERIFY2(refusing.ready(), qPrintable(refusing.failure()));
        NodeApi there(refusing.apiUrl());
        PinService other(*wait(openAppDatabase()), there);
        QSignalSpy quiet(&there, &NodeApi::unreachable);
        wait(other.pinAsset(pin.nftId, pin.assetUrl, QString()));
        QCOMPARE(quiet.size(), 0);
        QCOMPARE(wait(other.repository.getOne(pin.nftId, pin.assetUrl))->status, PinStatus::error);
    }
};

QTEST_GUILESS_MAIN(TstNodeApi)
#include "tst_node_api.moc"
