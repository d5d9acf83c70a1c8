#include <QBuffer>
#include <QSignalSpy>
#include <QTcpServer>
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
        KuboPeer kubo;
        QVERIFY2(kubo.ready(), qPrintable(kubo.failure()));
        NodeApi node(kubo.apiUrl());
        try {
            wait(node.id());
            QFAIL("fake-kubo has no id call");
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

        // A port bound without listening: nothing answers, the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        NodeApi gone(NodeApi::apiUrlOf(QStringLiteral("127.0.0.1"), port));
        try {
            wait(gone.version());
            QFAIL("nothing listens");
        } catch (const NodeError &e) {
            QVERIFY(!e.answered());
            QVERIFY(e.refused());
            QVERIFY2(e.message().contains(QStringLiteral("[connection error]")), qPrintable(e.message()));
        }
    }

    // A pin that finds the daemon gone says so on the gateway, where the supervisor listens; a
    // refusal by a daemon that is there does not.
    void pinReportsTheDaemonGone()
    {
        TempHome home;
        CdnPeer cdn;
        QVERIFY2(cdn.ready(), qPrintable(cdn.failure()));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        NodeApi gone(NodeApi::apiUrlOf(QStringLiteral("127.0.0.1"), closed.serverPort()));
        closed.close();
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
