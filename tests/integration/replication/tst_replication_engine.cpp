/*
 * Puts the engine in front of a double that can be told to fail, stall or forget, and compares
 * three views of the result: the engine's rows in memory, the rows in SQLite and the pins and
 * requests the double recorded. A test sets up the double, gives the engine a collection, starts
 * it and polls until the rows reach the expected state. Restarts are played by destroying one
 * engine and building another on the same fixture, which keeps the database and the service id.
 * Most checks come down to one rule: a CID ends up with one request on the service, whatever
 * happened on the way.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "pinning_service_peers.h"
#include "replication/replication_engine.h"
#include "store/database.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;

// The replication engine against our strict double, with a real SQLite file: a collection
// replicates once, the faults a service shows leave a clear state and no duplicate, a restart
// resumes from the table, and status checks stay few at scale.
namespace {

// Goes at the end of each node address, so the addresses differ only in their host part.
const QString kNodePeer = QStringLiteral("/p2p/12D3KooWAppNode");

// An index gives the same key, URL and CID in each call. collection(4) is therefore collection(5)
// without item:4, and a second call after a restart describes the same assets and not new ones.
QList<ReplicaAsset> collection(int count, int from = 0)
{
    QList<ReplicaAsset> assets;
    for (int i = from; i < from + count; ++i)
        assets.append({QStringLiteral("item:%1").arg(i), QStringLiteral("https://cdn.test/%1.png").arg(i), fakeCid(i),
                       QStringLiteral("fandom-%1").arg(i % 3), QStringLiteral("Fandom · Set · Item %1").arg(i)});
    return assets;
}

// Pending rows are checked again after 250 ms, rising to 1 s, and back-off runs from 100 to 400
// ms, so a test sees several rounds. Pinned rows wait 10 minutes, longer than any test here, which
// keeps their checks out of the request counts. The fixed jitter makes the waits repeatable.
ReplicationEngine::Options fastOptions()
{
    ReplicationEngine::Options options;
    options.policy.pendingFirst = std::chrono::milliseconds(250);
    options.policy.pendingMax = std::chrono::milliseconds(1000);
    options.policy.pinnedFirst = std::chrono::minutes(10);
    options.policy.coalesce = std::chrono::milliseconds(200);
    options.policy.backoffBase = std::chrono::milliseconds(100);
    options.policy.backoffMax = std::chrono::milliseconds(400);
    options.jitter = [] { return 0.5; };
    return options;
}

// The directory is declared before the database and so is destroyed after it: the file is closed
// before its folder is deleted. Engines are made from the fixture and must be declared after it,
// so that they end first.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db = wait(Database::open(dir.filePath(QStringLiteral("kolvex_ipfs.db"))));

    // Always uses the service id "svc" on the one database. A second call with the first engine
    // gone is therefore a restart, while two engines alive at once would work on the same rows.
    std::unique_ptr<ReplicationEngine> engine(const PinningServicePeer &peer,
                                              ReplicationEngine::Options options = fastOptions(),
                                              QString token = QString::fromLatin1(PinningServicePeer::kToken),
                                              ServiceKind kind = ServiceKind::pinningService)
    {
        // The 1.5 s limits are kept below the 2.5 s delay of the "slow POST" fault, which has to
        // run into a timeout.
        net::Limits limits{std::chrono::seconds(3), std::chrono::milliseconds(1500), std::chrono::milliseconds(1500)};
        auto api = std::make_unique<PinningServiceApi>(peer.endpoint(), token, kind, limits);
        return std::make_unique<ReplicationEngine>(QStringLiteral("svc"), QStringLiteral("Double"), std::move(api),
                                                   RemotePinRepository(*db), std::move(options));
    }
    // Reads the table through a repository of its own, so it shows what was written and not what
    // the engine holds in memory.
    QList<RemotePinRow> rows() { return wait(RemotePinRepository(*db).rows(QStringLiteral("svc"))); }
};

int countStatus(const QList<RemotePinRow> &rows, RemoteStatus status)
{
    return int(std::count_if(rows.begin(), rows.end(), [&](const RemotePinRow &r) { return r.status == status; }));
}

// Both conditions are needed. When a collection shrinks from 5 to 4, five pinned rows must not
// pass for 4, and four rows with one still queued must not either.
bool allPinned(ReplicationEngine &engine, int total)
{
    const auto rows = engine.rows();
    return rows.size() == total && countStatus(rows, RemoteStatus::pinned) == total;
}

// Every CID the double was asked to pin, with how many times.
QHash<QString, int> postsPerCid(const PinningServicePeer &peer)
{
    // Counts the pins the double holds now. A request that was deleted no longer counts, so a CID
    // that was removed and requested again still comes to 1. Tests that care about repeated sends
    // also count the POSTs.
    QHash<QString, int> posts;
    for (const QJsonValue &pin : peer.pins())
        posts[pin.toObject().value("pin").toObject().value("cid").toString()] += 1;
    return posts;
}

void verifyEachOnce(const PinningServicePeer &peer, int total)
{
    // With a total of 25 there must be 25 different CIDs, each with a count of 1; the first check
    // finds missing CIDs, the loop finds duplicates. On failure the macros return from this helper
    // only: the failure is recorded, but the calling test goes on to its next line.
    const QHash<QString, int> posts = postsPerCid(peer);
    QCOMPARE(posts.size(), total);
    for (auto it = posts.begin(); it != posts.end(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1 requested %2 times").arg(it.key()).arg(it.value())));
}

}  // namespace

class TstReplicationEngine : public QObject {
    Q_OBJECT

private slots:
    void replicatesOnceWithNameOriginsAndMeta()
    {
        Fixture f;
        PinningServicePeer peer({"--queued-ms", "100", "--pinning-ms", "100"});
        auto engine = f.engine(peer);
        // A loopback address, a private one and an outside one. The service could not reach the
        // first two, so the origins checked below must hold just the third.
        engine->setNodeAddresses({"/ip4/127.0.0.1/tcp/4001" + kNodePeer, "/ip4/192.168.1.5/tcp/4001" + kNodePeer,
                                  "/ip4/203.0.113.9/tcp/4001" + kNodePeer});
        engine->setCollection(collection(25));
        engine->start();
        QVERIFY(waitUntil([&] { return allPinned(*engine, 25); }, 20000));
        verifyEachOnce(peer, 25);
        const QJsonObject pin = peer.pins().at(0).toObject().value("pin").toObject();
        QCOMPARE(pin.value("origins").toArray(), QJsonArray({"/ip4/203.0.113.9/tcp/4001" + kNodePeer}));
        QCOMPARE(pin.value("meta").toObject().value("app").toString(), QStringLiteral("kolvex-ipfs"));
        QVERIFY(pin.value("meta").toObject().value("asset").toString().startsWith("item:"));
        QVERIFY(pin.value("name").toString().startsWith(QStringLiteral("Fandom · Set · Item ")));
        // The table holds the same as memory.
        QCOMPARE(countStatus(f.rows(), RemoteStatus::pinned), 25);
        QCOMPARE(engine->state(), ReplicationEngine::State::upToDate);
        // Status lists carry at most 10 CIDs and ask for every status.
        for (const QJsonValue &r : peer.requests()) {
            // The log holds POSTs as well, and those carry no list query.
            const QJsonObject o = r.toObject();
            if (o.value("method") != "GET")
                continue;
            // Drops the character in front of the first key, which would otherwise become part of
            // that key's name. The CIDs are decoded before the split, as their commas may arrive
            // as %2C.
            const QUrlQuery q(o.value("query").toString().mid(1));
            QVERIFY(q.queryItemValue("cid", QUrl::FullyDecoded).split(',').size() <= 10);
            QCOMPARE(q.queryItemValue("status"), QStringLiteral("queued,pinning,pinned,failed"));
        }
    }

    void assetLeavingIsRemovedAndChangedCidReplaced()
    {
        Fixture f;
        PinningServicePeer peer({"--queued-ms", "0", "--pinning-ms", "0"});
        auto engine = f.engine(peer);
        engine->setCollection(collection(5));
        engine->start();
        QVERIFY(waitUntil([&] { return allPinned(*engine, 5); }, 10000));
        QList<ReplicaAsset> next = collection(4);  // item:4 leaves
        // The asset keeps its key and URL and changes only its CID, so the engine must treat it as
        // a replacement: request 900 and take back 0.
        next[0].cid = fakeCid(900);               // item:0 gets another picture
        engine->setCollection(next);
        // The engine's rows and the service's pins are awaited together, because the rows can be
        // right while a removal is still on its way.
        QVERIFY(waitUntil([&] { return allPinned(*engine, 4) && peer.pins().size() == 4; }, 10000));
        QSet<QString> held;
        for (const QJsonValue &p : peer.pins())
            held.insert(p.toObject().value("pin").toObject().value("cid").toString());
        QCOMPARE(held, QSet<QString>({fakeCid(900), fakeCid(1), fakeCid(2), fakeCid(3)}));
        QCOMPARE(f.rows().size(), 4);
    }

    // The count says how many requests the fault spoils before the double behaves again, so each
    // row tests both the state shown meanwhile and the recovery. The state is held as an int,
    // which a test column takes without registering the enum.
    void faults_data()
    {
        QTest::addColumn<QJsonArray>("faults");
        QTest::addColumn<QString>("whileFaulty");  // the state text while the fault lasts
        QTest::addColumn<int>("engineState");
        using S = ReplicationEngine::State;
        // With Retry-After the state is waiting, for a time the service chose. Without it, as in
        // the next row, the engine uses its own growing delay and the state is backingOff.
        QTest::newRow("429 with Retry-After")
            << QJsonArray{QJsonObject{{"status", 429}, {"retryAfter", "1"}, {"count", 4}}} << "busy" << int(S::waiting);
        QTest::newRow("503 without Retry-After")
            << QJsonArray{QJsonObject{{"status", 503}, {"count", 3}}} << "(trying again in" << int(S::backingOff);
        // The service's own words are shown to the user, so the angle brackets in "db <down>" must
        // come out escaped.
        QTest::newRow("500s") << QJsonArray{QJsonObject{{"status", 500}, {"count", 3}, {"details", "db <down>"}}}
                              << "INTERNAL_SERVER_ERROR: db &lt;down&gt; (trying again" << int(S::backingOff);
        QTest::newRow("html instead of JSON") << QJsonArray{QJsonObject{{"kind", "html"}, {"count", 2}}}
                                              << "not a pinning service answer" << int(S::backingOff);
        QTest::newRow("missing fields") << QJsonArray{QJsonObject{{"kind", "broken"}, {"count", 2}}}
                                        << "not a pinning service answer" << int(S::backingOff);
        QTest::newRow("wrong types") << QJsonArray{QJsonObject{{"kind", "wrong-types"}, {"count", 2}}}
                                     << "not a pinning service answer" << int(S::backingOff);
        QTest::newRow("10 MB answer") << QJsonArray{QJsonObject{{"kind", "huge"}, {"count", 2}}} << "too large"
                                      << int(S::backingOff);
        // The service takes the request but answers too late: the request is looked up by CID,
        // not sent again.
        QTest::newRow("slow POST") << QJsonArray{QJsonObject{{"kind", "slow"}, {"delayMs", 2500}, {"method", "POST"}, {"count", 2}}}
                                   << "did not answer in time" << int(S::backingOff);
    }
    void faults()
    {
        QFETCH(QJsonArray, faults);
        QFETCH(QString, whileFaulty);
        QFETCH(int, engineState);
        Fixture f;
        PinningServicePeer peer({"--queued-ms", "50", "--pinning-ms", "50"});
        // Set before the engine starts, so that its first request already meets the fault.
        peer.control("faults", faults);
        auto engine = f.engine(peer);
        QStringList seen;
        QList<int> states;
        // Notes each change as it happens. A back-off may last only 100 ms and could be over
        // between two polls, so the states are collected here and judged after the recovery.
        connect(engine.get(), &ReplicationEngine::stateChanged, this, [&] {
            seen.append(engine->stateText());
            states.append(int(engine->state()));
        });
        engine->setCollection(collection(12));
        engine->start();
        QVERIFY2(waitUntil([&] { return allPinned(*engine, 12); }, 30000), qPrintable(seen.join(" | ")));
        QVERIFY2(states.contains(engineState), qPrintable(seen.join(" | ")));
        QVERIFY2(std::any_of(seen.begin(), seen.end(), [&](const QString &t) { return t.contains(whileFaulty); }),
                 qPrintable(seen.join(" | ")));
        // Holds for all the texts seen, not just the one for this fault: no raw angle bracket may
        // reach the page.
        for (const QString &t : seen)
            QVERIFY2(!t.contains(u'<'), qPrintable(t));
        verifyEachOnce(peer, 12);
    }

    void busyServiceIsLeftAloneUntilRetryAfter()
    {
        Fixture f;
        PinningServicePeer peer({"--queued-ms", "0", "--pinning-ms", "0"});
        // One refusal is enough, since its Retry-After of 2 s has to hold back all three assets
        // and not just the one that was refused.
        peer.control("faults", QJsonObject{{"status", 429}, {"retryAfter", "2"}, {"count", 1}});
        auto engine = f.engine(peer);
        engine->setCollection(collection(3));
        engine->start();
        QVERIFY(waitUntil([&] { return engine->state() == ReplicationEngine::State::waiting; }, 5000));
        // 1.2 s lies inside the 2 s asked for but well beyond the longest back-off of 400 ms, so
        // an engine that ignored Retry-After would have sent again by now.
        QTest::qWait(1200);
        QCOMPARE(peer.requests().size(), 1);  // nothing more during the Retry-After
        QVERIFY(waitUntil([&] { return allPinned(*engine, 3); }, 10000));
    }

    void refusedTokenPausesWithBanner()
    {
        Fixture f;
        PinningServicePeer peer;
        auto engine = f.engine(peer, fastOptions(), QStringLiteral("wrong"));
        QSignalSpy unauthorized(engine.get(), &ReplicationEngine::unauthorized);
        engine->setCollection(collection(3));
        engine->start();
        // The spy is made before start() and waits for a signal that is still to come, as the
        // answer needs the event loop.
        QVERIFY(unauthorized.wait(5000));
        QCOMPARE(engine->state(), ReplicationEngine::State::unauthorized);
        QCOMPARE(engine->stateText(), QStringLiteral("Double refused the access token. Update it in Preferences."));
        // Longer than the largest back-off of 400 ms, so a retry would show as a second request.
        QTest::qWait(500);
        QCOMPARE(peer.requests().size(), 1);  // paused: nothing more is sent
        QCOMPARE(f.rows().size(), 3);
        // A refusal is an answer, so no row may stay marked as requesting. That mark is for
        // requests whose fate is unknown.
        for (const RemotePinRow &row : f.rows())
            QVERIFY(!row.requesting);
    }

    void invalidOriginsRetriedWithout()
    {
        Fixture f;
        PinningServicePeer peer({"--reject-origins", "any", "--queued-ms", "0", "--pinning-ms", "0"});
        auto engine = f.engine(peer);
        // An outside address, because one that is filtered out would leave no origins for the
        // double to reject.
        engine->setNodeAddresses({"/ip4/203.0.113.9/tcp/4001" + kNodePeer});
        engine->setCollection(collection(4));
        engine->start();
        QVERIFY(waitUntil([&] { return allPinned(*engine, 4); }, 10000));
        const QJsonArray requests = peer.requests();
        int refused = 0;
        // Counts the POSTs answered with 400. More than one would mean that the engine learned
        // nothing from the first and sent origins with the other assets as well.
        for (const QJsonValue &r : requests)
            if (r.toObject().value("method") == "POST" && r.toObject().value("status").toInt() == 400)
                ++refused;
        QCOMPARE(refused, 1);  // once; then the origins are left out
        verifyEachOnce(peer, 4);
    }

    void refusedRequestFailsWithServiceWordsAndRetries()
    {
        Fixture f;
        PinningServicePeer peer({"--queued-ms", "0", "--pinning-ms", "0"});
        // The double will report this one CID as failed; the other two are there to show that they
        // are not held up by it.
        peer.control("fail", QJsonObject{{"cid", fakeCid(1)}, {"reason", "DAG <too> big"}});
        auto engine = f.engine(peer);
        engine->setCollection(collection(3));
        engine->start();
        // Returns a copy of the first failed row or nothing, so the result outlives the list it
        // came from and also works as a condition.
        auto failedRow = [&]() -> std::optional<RemotePinRow> {
            for (const RemotePinRow &r : engine->rows())
                if (r.status == RemoteStatus::failed)
                    return r;
            return std::nullopt;
        };
        QVERIFY(waitUntil([&] { return countStatus(engine->rows(), RemoteStatus::pinned) == 2 && failedRow(); }, 10000));
        QCOMPARE(failedRow()->cid, fakeCid(1));
        // The reason is already escaped in the row, so whatever displays it must not escape it a
        // second time.
        QCOMPARE(failedRow()->reason, QStringLiteral("DAG &lt;too&gt; big"));
        // A null reason lifts the failure before the retry; otherwise the new request would fail
        // in the same way.
        peer.control("fail", QJsonObject{{"cid", fakeCid(1)}, {"reason", QJsonValue::Null}});
        engine->retryFailed();
        // Removed and requested again: one request of that CID remains on the service.
        QVERIFY(waitUntil([&] { return allPinned(*engine, 3); }, 10000));
        // The rows can be pinned before the old request is deleted, so the service is polled
        // separately: one pin for the CID and one DELETE in all.
        QVERIFY(waitUntil([&] { return postsPerCid(peer).value(fakeCid(1)) == 1 && peer.count("DELETE", "/pins/", true) == 1; },
                          10000));
    }

    void forgottenRequestIsMadeAgain()
    {
        Fixture f;
        auto options = fastOptions();
        // The usual 10 minutes would outlast the test. The engine learns that a pin is gone only
        // by checking pinned rows again, so that check comes after 200 ms here.
        options.policy.pinnedFirst = std::chrono::milliseconds(200);
        PinningServicePeer peer({"--queued-ms", "0", "--pinning-ms", "0"});
        auto engine = f.engine(peer, options);
        engine->setCollection(collection(3));
        engine->start();
        QVERIFY(waitUntil([&] { return allPinned(*engine, 3); }, 10000));
        const QString before = engine->rows().at(0).requestId;
        peer.control("forget", QJsonObject());
        // Right after the loss the rows still say pinned and allPinned would pass at once, so the
        // service is watched first until it holds three pins again.
        QVERIFY(waitUntil([&] { return peer.pins().size() == 3; }, 10000));
        QVERIFY(waitUntil([&] { return allPinned(*engine, 3); }, 10000));
        // A new id proves that the request was made again and that the row did not just keep its
        // old state.
        QVERIFY(engine->rows().at(0).requestId != before);
        verifyEachOnce(peer, 3);
    }

    void restartMidwayResumesWithoutDuplicates()
    {
        Fixture f;
        PinningServicePeer peer({"--queued-ms", "100", "--pinning-ms", "100"});
        auto options = fastOptions();
        // Small batches let the engine be stopped between them; one batch of 60 could be out
        // before the check at 25.
        options.postBatch = 10;
        {
            // The end of this scope destroys the engine while work is under way, with no orderly
            // stop.
            auto engine = f.engine(peer, options);
            engine->setCollection(collection(60));
            engine->start();
            // Stop it hard in the middle: some requests answered, one batch marked, others not sent.
            QVERIFY(waitUntil([&] { return peer.count("POST", "/pins") >= 25; }, 10000));
        }
        const int postsBefore = peer.count("POST", "/pins");
        // Makes sure the stop really came midway; with all 60 sent the rest would prove nothing
        // about resuming.
        QVERIFY(postsBefore < 60);
        auto engine = f.engine(peer, options);
        engine->setCollection(collection(60));
        engine->start();
        QVERIFY(waitUntil([&] { return allPinned(*engine, 60); }, 30000));
        verifyEachOnce(peer, 60);
        // Stricter than the check before it: 60 POSTs over both engines means that none was sent
        // twice, not even one that was cleaned up later.
        QCOMPARE(peer.count("POST", "/pins"), 60);
    }

    void restartAfterUnansweredRequestsLooksThemUp()
    {
        Fixture f;
        PinningServicePeer peer({"--queued-ms", "0", "--pinning-ms", "0"});
        // A crash after the requests went out and before their answers were written: the rows say
        // "requesting" and the service holds the pins.
        QList<RemotePinRow> rows;
        // All five rows are marked as requesting, but only item:0 to item:3 are sent to the
        // service. For item:4 the mark is there and the pin is not, so the engine must tell the
        // two cases apart by asking.
        for (const ReplicaAsset &a : collection(5)) {
            RemotePinRow row;
            row.serviceId = QStringLiteral("svc");
            row.nftId = a.nftId;
            row.assetUrl = a.assetUrl;
            row.cid = a.cid;
            row.requesting = true;
            rows.append(row);
            if (a.nftId != QStringLiteral("item:4")) {
                PinningServiceApi api(peer.endpoint(), PinningServicePeer::kToken);
                wait(api.add({a.cid, a.name, {}, {{QStringLiteral("asset"), row.pinKey()}}}));
            }
        }
        // Written before the engine is made, which then finds the rows as a crash would have left
        // them.
        wait(RemotePinRepository(*f.db).save(rows));
        auto engine = f.engine(peer);
        engine->setCollection(collection(5));
        engine->start();
        QVERIFY(waitUntil([&] { return allPinned(*engine, 5); }, 10000));
        verifyEachOnce(peer, 5);
        QCOMPARE(peer.count("POST", "/pins"), 5);  // four before the "crash", one after
    }

    void manyAssetsNeedFewStatusRequests()
    {
        Fixture f;
        PinningServicePeer peer({"--queued-ms", "100", "--pinning-ms", "100"});
        auto options = fastOptions();
        // Checks and their gathering window are both 400 ms, so rows that fall due close together
        // can share a list of up to 10 CIDs.
        options.policy.pendingFirst = std::chrono::milliseconds(400);
        options.policy.coalesce = std::chrono::milliseconds(400);
        options.postBatch = 200;
        auto engine = f.engine(peer, options);
        const int total = 2000;
        engine->setCollection(collection(total));
        engine->start();
        QVERIFY(waitUntil([&] { return allPinned(*engine, total); }, 120000));
        const int statusRequests = peer.count("GET", "/pins", true);
        qInfo("%d assets: %d status requests (%.3f per asset), %d POSTs", total, statusRequests,
              double(statusRequests) / total, peer.count("POST", "/pins"));
        // One pass over 2000 assets at 10 CIDs a list takes 200 requests. The bound of 600, or 0.3
        // per asset, leaves room for about three passes while assets move from queued to pinned;
        // asking for each asset alone would take 2000 for a single pass.
        QVERIFY2(statusRequests <= total * 3 / 10, qPrintable(QString::number(statusRequests)));
        QCOMPARE(peer.count("POST", "/pins"), total);
    }

    void clusterMode()
    {
        Fixture f;
        PinningServicePeer peer({"--mode", "cluster", "--user", "ana", "--password", "pw", "--queued-ms", "50",
                                 "--pinning-ms", "50"});
        // The user and password are used just here; the engine gets the token they were exchanged
        // for.
        const QString token = wait(PinningServiceApi::clusterToken(peer.endpoint(), "ana", "pw"));
        auto engine = f.engine(peer, fastOptions(), token, ServiceKind::cluster);
        engine->setCollection(collection(15));
        engine->start();
        QVERIFY(waitUntil([&] { return allPinned(*engine, 15); }, 20000));
        // A cluster uses the CID itself as the request id, so the engine must not expect ids that
        // differ from the CID.
        for (const RemotePinRow &row : engine->rows())
            QCOMPARE(row.requestId, row.cid);
        verifyEachOnce(peer, 15);
    }
};

// The guiless main provides a QCoreApplication, whose event loop the timers and network answers
// need, and requires no display.
QTEST_GUILESS_MAIN(TstReplicationEngine)
#include "tst_replication_engine.moc"
