/*
 * Runs PinningServiceApi calls against a PinningServicePeer and checks both what the caller gets
 * back and what the peer recorded in requests(). Each test starts its own peer and keeps nothing
 * in the class, so no test depends on another having run. A peer's behaviour is set by constructor
 * arguments or by control("faults", ...), which has to come before the call that should meet the
 * fault. Failed calls surface as PinningServiceError, whereas testConnection() turns the failures
 * tested here into a ConnectionCheck with a text.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "pinning_service_peers.h"
#include "replication/pinning_service_api.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;

// The gateway against our strict double on loopback: wire shapes, list semantics, faults, and
// the cluster mode. (tst_pinning_service_mock runs the same calls against an independent mock.)
class TstPinningServiceApi : public QObject {
    Q_OBJECT

    static net::Limits quick() { return {std::chrono::seconds(3), std::chrono::seconds(2), std::chrono::seconds(2)}; }

    // Waits for the task to end and reduces its outcome to an error kind. A call that succeeds
    // gives Kind(-1), so a comparison with an expected kind such as notFound fails instead of
    // passing unnoticed. Exceptions of other types are not caught here.
    static PinningServiceError::Kind kindOf(QCoro::Task<> &&task)
    {
        try {
            wait(std::move(task));
        } catch (const PinningServiceError &e) {
            return e.kind();
        }
        return PinningServiceError::Kind(-1);
    }

private slots:
    void addListGetRemove()
    {
        // The delays leave time to see the first request as queued and to find no pinned rows
        // before the wait for pinned further down.
        PinningServicePeer peer({"--queued-ms", "150", "--pinning-ms", "150"});
        PinningServiceApi api(peer.endpoint(), PinningServicePeer::kToken, ServiceKind::pinningService, quick());
        RemotePinRequest request{fakeCid(1), QStringLiteral("Fandom · Set · Item"),
                                 {QStringLiteral("/ip4/203.0.113.5/tcp/4001/p2p/12D3KooWNode")},
                                 {{QStringLiteral("app"), QStringLiteral("kolvex-ipfs")}}};
        const RemotePin first = wait(api.add(request));
        QCOMPARE(first.status, RemoteStatus::queued);
        QCOMPARE(first.cid, fakeCid(1));
        QCOMPARE(first.name, QStringLiteral("Fandom · Set · Item"));
        // A service gives a new request id for every request, even of the same CID.
        const RemotePin second = wait(api.add(request));
        QVERIFY(second.requestId != first.requestId);
        // Index 0 is the first add: the peer lists requests in the order they came.
        QCOMPARE(peer.requests().at(0).toObject().value("origins").toArray().at(0).toString(),
                 QStringLiteral("/ip4/203.0.113.5/tcp/4001/p2p/12D3KooWNode"));
        QVERIFY(peer.requests().at(0).toObject().value("userAgent").toString().startsWith("kolvex-ipfs/"));

        // Every status is asked for: a service's default is pinned only.
        QCOMPARE(wait(api.list({fakeCid(1)})).count, 2);
        QCOMPARE(wait(api.list({fakeCid(1)}, {RemoteStatus::pinned})).count, 0);
        QVERIFY(waitUntil([&] { return wait(api.get(first.requestId)).status == RemoteStatus::pinned; }, 5000));

        wait(api.remove(first.requestId));
        // kindOf takes a Task<> and get() yields a RemotePin, so a coroutine lambda drops the
        // value. The temporary lambda holds the captures, which stay valid because kindOf finishes
        // the task within the same expression.
        QCOMPARE(kindOf([&]() -> QCoro::Task<> { co_await api.get(first.requestId); }()),
                 PinningServiceError::Kind::notFound);
        // Removing the same id twice is an error to the caller, not a silent success.
        QCOMPARE(kindOf(api.remove(first.requestId)), PinningServiceError::Kind::notFound);
    }

    void listCountsEveryMatch()
    {
        PinningServicePeer peer({"--queued-ms", "0", "--pinning-ms", "0"});
        PinningServiceApi api(peer.endpoint(), PinningServicePeer::kToken, ServiceKind::pinningService, quick());
        QStringList cids;
        for (int i = 0; i < 10; ++i) {
            cids.append(fakeCid(i));
            wait(api.add({fakeCid(i), {}, {}, {}}));
        }
        // The limit cuts the results but not the count: 10 pins match, 3 come back, and count
        // still says 10.
        const RemotePinList page = wait(api.list(cids, {}, 3));
        QCOMPARE(page.count, 10);
        QCOMPARE(page.results.size(), 3);
        QCOMPARE(wait(api.list(cids.mid(0, 4))).results.size(), 4);
    }

    void connectionCheck_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("text");
        QTest::newRow("right token") << PinningServicePeer::kToken << true << "Connected";
        QTest::newRow("wrong token") << "nope" << false << "The service refused the access token";
    }
    void connectionCheck()
    {
        QFETCH(QString, token);
        QFETCH(bool, connected);
        QFETCH(QString, text);
        PinningServicePeer peer;
        PinningServiceApi api(peer.endpoint(), token, ServiceKind::pinningService, quick());
        const ConnectionCheck check = wait(api.testConnection());
        QCOMPARE(check.connected, connected);
        QCOMPARE(check.text, text);
        // Holds for the wrong token too: the refused request is also recorded, and it asked for
        // one row at most.
        QVERIFY(peer.requests().at(0).toObject().value("query").toString().contains("limit=1"));
    }

    void connectionCheckSaysWhyNot_data()
    {
        QTest::addColumn<QJsonObject>("fault");  // empty: nothing listens
        QTest::addColumn<QString>("says");
        QTest::newRow("nothing listens") << QJsonObject() << "Could not connect to the service";
        QTest::newRow("html page") << QJsonObject{{"kind", "html"}, {"count", 1}} << "not a pinning service answer";
        QTest::newRow("404 at /pins") << QJsonObject{{"status", 404}, {"count", 1}, {"reason", "NOT_FOUND"}}
                                      << "404";
        // 4000 ms is longer than each limit in quick() (3 s and 2 s), so the client gives up
        // before the answer comes.
        QTest::newRow("too slow") << QJsonObject{{"kind", "slow"}, {"delayMs", 4000}, {"count", 1}}
                                  << "did not answer in time";
        QTest::newRow("10 MB body") << QJsonObject{{"kind", "huge"}, {"count", 1}} << "too large";
    }
    void connectionCheckSaysWhyNot()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, says);
        PinningServicePeer peer;
        QUrl endpoint = peer.endpoint();
        // An empty object is the marker for "no listener": only the port changes, and the peer
        // itself gets no fault.
        if (fault.isEmpty())
            endpoint.setPort(closedPort());
        else
            peer.control("faults", fault);
        PinningServiceApi api(endpoint, PinningServicePeer::kToken, ServiceKind::pinningService, quick());
        const ConnectionCheck check = wait(api.testConnection());
        QVERIFY(!check.connected);
        QVERIFY2(check.text.contains(says), qPrintable(check.text));
    }

    void busyAnswersCarryRetryAfter()
    {
        PinningServicePeer peer;
        peer.control("faults", QJsonObject{{"status", 429}, {"retryAfter", "4"}, {"count", 1}, {"reason", "RATE_LIMITED"}});
        PinningServiceApi api(peer.endpoint(), PinningServicePeer::kToken, ServiceKind::pinningService, quick());
        try {
            wait(api.list({fakeCid(1)}));
            // QFAIL records the failure and returns from the test, so a missing exception cannot
            // pass.
            QFAIL("a 429 was taken for an answer");
        } catch (const PinningServiceError &e) {
            QCOMPARE(e.kind(), PinningServiceError::Kind::busy);
            // The kind is compared first, and a mismatch returns there, so retryAfter is
            // dereferenced only for a busy error.
            QCOMPARE(e.details().retryAfter->count(), 4);
            QCOMPARE(e.details().reason, QStringLiteral("RATE_LIMITED"));
        }
    }

    void requestIdCannotReachAnotherPath()
    {
        PinningServicePeer peer;
        PinningServiceApi api(peer.endpoint(), PinningServicePeer::kToken, ServiceKind::pinningService, quick());
        // Unescaped, the ".." and "/" would lead out of /pins/ and "?x=1" would become a query.
        // The id has to stay a single path segment, with "/" sent as %2F, "?" as %3F and "=" as
        // %3D.
        QCOMPARE(kindOf(api.remove(QStringLiteral("../_control/reset?x=1"))), PinningServiceError::Kind::notFound);
        const QJsonObject seen = peer.requests().last().toObject();
        QCOMPARE(seen.value("path").toString(), QStringLiteral("/pins/..%2F_control%2Freset%3Fx%3D1"));
    }

    void clusterTokenAndRequestIds()
    {
        PinningServicePeer peer({"--mode", "cluster", "--user", "ana", "--password", "pw", "--queued-ms", "0",
                                 "--pinning-ms", "0"});
        try {
            wait(PinningServiceApi::clusterToken(peer.endpoint(), "ana", "wrong", quick()));
            QFAIL("wrong credentials gave a token");
        } catch (const PinningServiceError &e) {
            QCOMPARE(e.kind(), PinningServiceError::Kind::unauthorized);
        }
        const QString token = wait(PinningServiceApi::clusterToken(peer.endpoint(), "ana", "pw", quick()));
        // Two dots mean three parts, the shape of a JWT.
        QCOMPARE(token.count(u'.'), 2);
        PinningServiceApi api(peer.endpoint(), token, ServiceKind::cluster, quick());
        QVERIFY(wait(api.testConnection()).connected);
        const RemotePin pin = wait(api.add({fakeCid(5), QStringLiteral("n"), {}, {}}));
        // In cluster mode the request id is the CID itself, so the repeated add below leaves a
        // count of 1, where the pinning service mode above counted 2.
        QCOMPARE(pin.requestId, fakeCid(5));
        // One request per CID: asking again gives the same one.
        QCOMPARE(wait(api.add({fakeCid(5), QStringLiteral("n"), {}, {}})).requestId, fakeCid(5));
        QCOMPARE(wait(api.list({fakeCid(5)})).count, 1);
    }
};

QTEST_GUILESS_MAIN(TstPinningServiceApi)
#include "tst_pinning_service_api.moc"
