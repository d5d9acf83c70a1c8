/*
 * Drives the pinning client first on its own and then under the replication engine, against one
 * mock service process that all the tests share. The client tests check how tokens are judged and
 * take one request through add, list, get and remove. The engine test builds two engines in turn
 * over the same database, so the second has to carry on from the rows the first one wrote. Because
 * the mock keeps its pins between tests, each test uses its own range of CIDs.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "pinning_service_peers.h"
#include "replication/replication_engine.h"
#include "store/database.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;

// The gateway and the engine against mock-ipfs-pinning-service, a Pinning Service API nobody here
// wrote. It is lax (its status never changes, one request id per CID), so this proves the wire
// shapes: what we send it accepts, and what it answers we read.
class TstPinningServiceMock : public QObject {
    Q_OBJECT

    std::unique_ptr<PinningServicePeer> m_mock;

    static net::Limits limits() { return {std::chrono::seconds(5), std::chrono::seconds(10), std::chrono::seconds(10)}; }

private slots:
    void initTestCase()
    {
        // The tests below dereference m_mock without a check, so a null mock has to be dealt with
        // here.
        m_mock = PinningServicePeer::mock();
        if (!requireIndependentPeer(m_mock != nullptr,
                                    QStringLiteral("mock-ipfs-pinning-service is not installed in tools/ (make deps)")))
            return;
    }

    void connectionCheck_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("text");
        QTest::newRow("right token") << PinningServicePeer::kToken << true << "Connected";
        // A wrong token and an empty one must give the same text, so the user reads one message
        // for both.
        QTest::newRow("wrong token") << "nope" << false << "The service refused the access token";
        QTest::newRow("no token") << "" << false << "The service refused the access token";
    }
    void connectionCheck()
    {
        QFETCH(QString, token);
        QFETCH(bool, connected);
        QFETCH(QString, text);
        PinningServiceApi api(m_mock->endpoint(), token, ServiceKind::pinningService, limits());
        const ConnectionCheck check = wait(api.testConnection());
        QCOMPARE(check.connected, connected);
        QCOMPARE(check.text, text);
    }

    void callsTheMockUnderstands()
    {
        PinningServiceApi api(m_mock->endpoint(), PinningServicePeer::kToken, ServiceKind::pinningService, limits());
        // The middle dots in the name are not ASCII, so comparing the name in the answer also
        // checks the encoding both ways.
        RemotePinRequest request{fakeCid(70001), QStringLiteral("Fandom · Set · Item"),
                                 {QStringLiteral("/ip4/203.0.113.5/tcp/4001/p2p/12D3KooWNode")},
                                 {{QStringLiteral("app"), QStringLiteral("kolvex-ipfs")}}};
        const RemotePin added = wait(api.add(request));
        QCOMPARE(added.cid, request.cid);
        QCOMPARE(added.name, request.name);
        QCOMPARE(added.meta.value("app"), QStringLiteral("kolvex-ipfs"));
        QVERIFY(!added.requestId.isEmpty());

        // Only 70001 was added. One result for two CIDs shows that an unknown CID is simply absent
        // from the answer and is not an error.
        const RemotePinList listed = wait(api.list({fakeCid(70001), fakeCid(70002)}));
        QCOMPARE(listed.results.size(), 1);
        QCOMPARE(listed.results[0].requestId, added.requestId);
        QCOMPARE(wait(api.get(added.requestId)).cid, request.cid);

        wait(api.remove(added.requestId));
        try {
            wait(api.get(added.requestId));
            QFAIL("a removed request was found");
        } catch (const PinningServiceError &e) {
            QCOMPARE(e.kind(), PinningServiceError::Kind::notFound);
            QVERIFY2(!e.message().contains(u'\n'), qPrintable(e.message()));  // its stack trace, cut and flattened
            QVERIFY(e.message().size() < 400);
        }
    }

    void collectionReplicatesOnceAndResumes()
    {
        QTemporaryDir dir;
        auto db = wait(Database::open(dir.filePath(QStringLiteral("kolvex_ipfs.db"))));
        QList<ReplicaAsset> assets;
        // Gives item:0 to item:11 the CIDs 80000 to 80011, away from the 70001 used above.
        for (int i = 0; i < 12; ++i)
            assets.append({QStringLiteral("item:%1").arg(i), QStringLiteral("https://cdn.test/%1.png").arg(i),
                           fakeCid(80000 + i), QStringLiteral("f"), QStringLiteral("F · S · %1").arg(i)});
        ReplicationEngine::Options options;
        options.policy.pendingFirst = std::chrono::milliseconds(200);
        // Both engines get the service id "mock" and the same database, which is what lets the
        // second find the rows of the first. The options are copied, so they can be used again.
        auto makeEngine = [&] {
            auto api = std::make_unique<PinningServiceApi>(m_mock->endpoint(), PinningServicePeer::kToken,
                                                           ServiceKind::pinningService, limits());
            return std::make_unique<ReplicationEngine>(QStringLiteral("mock"), QStringLiteral("Mock"), std::move(api),
                                                       RemotePinRepository(*db), options);
        };
        // A row is settled once it has a request id and its requesting mark is cleared. Waiting
        // for pinned instead would not end, since the mock's status never changes.
        auto requested = [](const ReplicationEngine &e) {
            const auto rows = e.rows();
            return rows.size() == 12 && std::all_of(rows.begin(), rows.end(), [](const RemotePinRow &r) {
                       return !r.requestId.isEmpty() && !r.requesting;
                   });
        };
        QStringList ids;
        {
            auto engine = makeEngine();
            engine->setCollection(assets);
            engine->start();
            QVERIFY(waitUntil([&] { return requested(*engine); }, 20000));
            for (const RemotePinRow &r : engine->rows())
                ids.append(r.requestId);
            // The requests are accepted but not yet pinned, so the engine stays at working and
            // does not reach upToDate.
            QVERIFY(waitUntil([&] { return engine->state() == ReplicationEngine::State::working; }, 5000));
        }
        // After a restart the same requests are kept and checked; one asset leaves.
        auto engine = makeEngine();
        // Takes out item:11, whose CID is 80011; the last checks look for that one on the service.
        assets.removeLast();
        engine->setCollection(assets);
        engine->start();
        QVERIFY(waitUntil([&] { return engine->rows().size() == 11; }, 20000));
        QStringList after;
        for (const RemotePinRow &r : engine->rows())
            after.append(r.requestId);
        // Tests for membership and not equality, because ids still holds the request of the asset
        // that left.
        for (const QString &id : after)
            QVERIFY(ids.contains(id));
        PinningServiceApi api(m_mock->endpoint(), PinningServicePeer::kToken, ServiceKind::pinningService, limits());
        // The row count fell in the engine; this asks the service itself whether the pin went too,
        // and whether its neighbours stayed.
        QCOMPARE(wait(api.list({fakeCid(80011)})).results.size(), 0);
        QCOMPARE(wait(api.list({fakeCid(80000), fakeCid(80001)})).results.size(), 2);
    }
};

// The .moc include is needed because a class with Q_OBJECT is defined in this .cpp and not in a
// header.
QTEST_GUILESS_MAIN(TstPinningServiceMock)
#include "tst_pinning_service_mock.moc"
