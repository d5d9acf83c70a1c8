#include <QtTest>

#include <QJsonObject>
#include <QTimer>

#include "ipfs/cid.h"
#include "ipfs/node_api.h"
#include "net/http.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "support/pin_peers.h"
#include "support/test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using namespace std::chrono_literals;

namespace {

const QString kOwner = QStringLiteral("item:i1");
// The picture both the CDN and the other node hold.
const QString kPicture = QStringLiteral("/sets/s1/picture.png");

QByteArray cdnBytes(const CdnPeer &cdn, const QString &path)
{
    const net::Response answer = wait(net::send(net::Request::get(QUrl(cdn.url(path)))));
    return answer.body;
}

// "The collector's other computer": a node that holds the picture, and this node connected to it.
struct TwoNodes {
    TempHome home;
    CdnPeer cdn;
    KuboPeer other;
    KuboPeer own;
    QString cid;  // the picture's, as the other node added it

    explicit TwoNodes(const QStringList &ownEnv = {}, bool connected = true) : own(ownEnv)
    {
        if (!cdn.ready() || !other.ready() || !own.ready())
            return;
        NodeApi otherNode(other.apiUrl());
        cid = wait(otherNode.add(QStringLiteral("picture.png"), cdnBytes(cdn, kPicture)));
        if (connected)
            connect();
    }
    bool ready() const { return !cid.isEmpty(); }
    void connect()
    {
        NodeApi otherNode(other.apiUrl());
        NodeApi ownNode(own.apiUrl());
        wait(ownNode.swarmConnect(wait(otherNode.id()).addresses.value(0)));
    }
    int pinAddRequests() const
    {
        int n = 0;
        for (const auto &r : own.requests())
            n += r.toObject().value(QStringLiteral("path")).toString() == u"/api/v0/pin/add";
        return n;
    }
};

Pin pinOne(PinService &service, const QString &url, const QString &expectedCid)
{
    Pin row;
    row.nftId = kOwner;
    row.assetUrl = url;
    row.cid = expectedCid;
    wait(service.repository.upsert(row));
    wait(service.pinAsset(kOwner, url, expectedCid));
    return *wait(service.repository.getOne(kOwner, url));
}

QCoro::Task<QList<PinProgress>> listen(PinService &service, std::function<bool()> shouldCancel)
{
    QList<PinProgress> events;
    auto stream = service.pinAllPendingWithProgress(std::move(shouldCancel));
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        events.append(*it);
    co_return events;
}

}  // namespace

// When the CDN cannot give an asset's bytes, the node pins the document's CID from its peers.
class TestNetworkFetch : public QObject {
    Q_OBJECT

private slots:
    // Every way the CDN fails ends with the asset pinned from the other node, saying why.
    void cdnFailuresFallBack_data()
    {
        QTest::addColumn<QString>("path");    // on the CDN ("" = a CDN that is not there)
        QTest::addColumn<QString>("reason");  // kept in the row
        QTest::newRow("404") << kPicture + "?status=404" << "HTTP 404";
        QTest::newRow("410") << kPicture + "?status=410" << "HTTP 410";
        QTest::newRow("500") << kPicture + "?status=500" << "HTTP 500";
        QTest::newRow("503 after its retries") << kPicture + "?status=503" << "HTTP 503";
        QTest::newRow("206") << kPicture + "?status=206" << "HTTP 206";
        QTest::newRow("a web page") << kPicture + "?type=text/html" << "a web page";
        QTest::newRow("connection dropped") << kPicture + "?drop=1" << "connection closed";
        QTest::newRow("body cut short") << kPicture + "?truncate=100" << "connection closed";
        QTest::newRow("no answer in time") << kPicture + "?delay=5000" << "timed out";
        QTest::newRow("nothing listens") << QString() << "connection refused";
        QTest::newRow("wrong bytes") << QStringLiteral("/sets/s1/another.png") << "bytes of another CID";
    }

    void cdnFailuresFallBack()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        TwoNodes nodes;
        QVERIFY(nodes.ready());
        PinService service(*wait(openAppDatabase()), nodes.own.apiUrl(), 10s, 500ms);
        const QString url = path.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/p.png").arg(closedPort()) : nodes.cdn.url(path);

        const Pin pin = pinOne(service, url, nodes.cid);

        QCOMPARE(pin.status, PinStatus::pinned);
        QCOMPARE(pin.source, PinSource::network);
        QCOMPARE(pin.sourceNote.value_or(QString()), reason);
        QCOMPARE(pin.cid, nodes.cid);
        QVERIFY(!pin.errorMessage);
        QVERIFY(nodes.own.pins().contains(nodes.cid));
        // The bytes on this node are the other node's.
        QCOMPARE(nodes.own.pins().size(), 1);
        QCOMPARE(nodes.pinAddRequests(), 1);
    }

    // What must not go to the network: a node failure, a document without a usable CID, the
    // feature turned off; and a CDN that works is used, not the network.
    void noFallback_data()
    {
        QTest::addColumn<QStringList>("ownEnv");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("withCid");
        QTest::addColumn<int>("status");
        QTest::newRow("the CDN works") << QStringList{} << kPicture << true << true << int(PinStatus::pinned);
        QTest::newRow("the node refuses the add") << QStringList{"FAKE_KUBO_ADD_STATUS=500"} << kPicture << true << true
                                                 << int(PinStatus::error);
        QTest::newRow("network fetch off") << QStringList{} << kPicture + "?status=404" << false << true << int(PinStatus::error);
        QTest::newRow("no CID in the document") << QStringList{} << kPicture + "?status=404" << true << false
                                                << int(PinStatus::error);
    }

    void noFallback()
    {
        QFETCH(QStringList, ownEnv);
        QFETCH(QString, path);
        QFETCH(bool, enabled);
        QFETCH(bool, withCid);
        QFETCH(int, status);
        TwoNodes nodes(ownEnv);
        QVERIFY(nodes.ready());
        PinService service(*wait(openAppDatabase()), nodes.own.apiUrl());
        service.networkFetch.enabled = enabled;
        const Pin pin = pinOne(service, nodes.cdn.url(path), withCid ? nodes.cid : QString());
        QCOMPARE(int(pin.status), status);
        QCOMPARE(nodes.pinAddRequests(), 0);
        QCOMPARE(pin.source, status == int(PinStatus::pinned) ? PinSource::cdn : PinSource::unknown);
    }

    // No peer has it: a clear, retryable error within the limit; once the peer is there, the
    // retry pins it.
    void noPeerWithinTheLimitThenRetry()
    {
        TwoNodes nodes({}, false);
        QVERIFY(nodes.ready());
        PinService service(*wait(openAppDatabase()), nodes.own.apiUrl());
        service.networkFetch.timeLimit = 1s;
        const QString url = nodes.cdn.url(kPicture + "?status=404");
        QElapsedTimer clock;
        clock.start();
        const Pin failed = pinOne(service, url, nodes.cid);
        QCOMPARE(failed.status, PinStatus::error);
        QCOMPARE(failed.errorMessage.value_or(QString()),
                 QStringLiteral("Not on the CDN (HTTP 404) and no peer had it within 1 s."));
        QVERIFY(!nodes.own.pins().contains(nodes.cid));

        nodes.connect();
        const Pin retried = pinOne(service, url, nodes.cid);
        QCOMPARE(retried.status, PinStatus::pinned);
        QCOMPARE(retried.source, PinSource::network);
    }

    // The CDN's wrong copy with no peer to mend it: an error, and neither CID left pinned.
    void wrongBytesAndNoPeer()
    {
        TwoNodes nodes({}, false);
        QVERIFY(nodes.ready());
        PinService service(*wait(openAppDatabase()), nodes.own.apiUrl());
        service.networkFetch.timeLimit = 1s;
        const Pin pin = pinOne(service, nodes.cdn.url(QStringLiteral("/sets/s1/another.png")), nodes.cid);
        QCOMPARE(pin.status, PinStatus::error);
        QCOMPARE(pin.errorMessage.value_or(QString()),
                 QStringLiteral("The CDN's copy is wrong (its bytes are not this CID) and no peer had it within 1 s."));
        QCOMPARE(pin.cid, nodes.cid);
        QVERIFY(nodes.own.pins().isEmpty());
    }

    void nodeWithoutFetchByCid()
    {
        TwoNodes nodes({QStringLiteral("FAKE_KUBO_UNSUPPORTED=pin/add")});
        QVERIFY(nodes.ready());
        PinService service(*wait(openAppDatabase()), nodes.own.apiUrl());
        const Pin pin = pinOne(service, nodes.cdn.url(kPicture + "?status=404"), nodes.cid);
        QCOMPARE(pin.status, PinStatus::error);
        QCOMPARE(pin.errorMessage.value_or(QString()),
                 QStringLiteral("Not on the CDN (HTTP 404), and this IPFS node cannot fetch by CID."));
    }

    // Cancel reaches a network fetch: the run ends at once, that row stays pending, no event.
    void cancelDuringANetworkFetch()
    {
        TwoNodes nodes({}, false);
        QVERIFY(nodes.ready());
        PinService service(*wait(openAppDatabase()), nodes.own.apiUrl());
        Pin row;
        row.nftId = kOwner;
        row.assetUrl = nodes.cdn.url(kPicture + "?status=404");
        row.cid = nodes.cid;
        wait(service.repository.upsert(row));
        bool cancel = false;
        // The fetch is under way (the node has the request): the collector presses Cancel.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, this, [&] { cancel = cancel || nodes.pinAddRequests() > 0; });
        watch.start(50);
        QElapsedTimer clock;
        clock.start();
        const auto events = wait(listen(service, [&] { return cancel; }));
        QVERIFY(events.isEmpty());
        QVERIFY2(clock.elapsed() < 60000, "the run waited for the fetch's time limit");
        const Pin after = *wait(service.repository.getOne(row.nftId, row.assetUrl));
        QCOMPARE(after.status, PinStatus::pending);
        QVERIFY(!after.errorMessage);
    }

    void timeLimitText_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("minutes") << 120000 << "2 min";
        QTest::newRow("seconds") << 45000 << "45 s";
        QTest::newRow("90 s") << 90000 << "90 s";
        QTest::newRow("rounded") << 1400 << "1 s";
    }

    void timeLimitText()
    {
        QFETCH(int, ms);
        QFETCH(QString, text);
        QCOMPARE(kolvex::timeLimitText(std::chrono::milliseconds(ms)), text);
    }
};

QTEST_GUILESS_MAIN(TestNetworkFetch)
#include "tst_network_fetch.moc"
