/*
 * Runs the controller through the life of a service as the page would: add, test, switch on, read
 * figures, change the token, remove. Calls return before their work is done, so the tests wait on
 * signals or poll the figures, the banner and the stored state. The service id carried by
 * serviceAdded ties the steps together: it selects the service in later calls and forms the key of
 * its token in the token store. What is written is checked in three places, the settings file, the
 * token store and the database, and what is sent is checked in the double's request log.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "desktop/desktop_settings.h"
#include "firebase/auth/auth_token_store.h"
#include "pinning_service_peers.h"
#include "replication/replication_controller.h"
#include "store/database.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;

// The Replication page's controller with a real settings file, a real SQLite file and the strict
// double: services are added, tested, paused, replicated and removed, the token never leaves the
// token store, and the figures and the banner say what the engines do.
namespace {

QList<ReplicaAsset> collection()
{
    // Nine assets have a CID: item:0 to item:5 in alpha and item:6 to item:8 in beta. The tenth,
    // item:x, is in beta without one, and nothing can be pinned for it. The figures expected below
    // are therefore 9 overall, 6 for alpha and 3 for beta, not 10 and 4.
    QList<ReplicaAsset> assets;
    for (int i = 0; i < 9; ++i)
        assets.append({QStringLiteral("item:%1").arg(i), QStringLiteral("https://cdn.test/%1.png").arg(i), fakeCid(i),
                       i < 6 ? QStringLiteral("alpha") : QStringLiteral("beta"), QStringLiteral("A · S · %1").arg(i)});
    assets.append({QStringLiteral("item:x"), QStringLiteral("https://cdn.test/x.png"), QString(), QStringLiteral("beta"),
                   QStringLiteral("no CID yet")});
    return assets;
}

ReplicationEngine::Options fast()
{
    // Shortens the waits to fractions of a second so that checks and retries happen within the
    // test timeouts; the other options keep their defaults.
    ReplicationEngine::Options options;
    options.policy.pendingFirst = std::chrono::milliseconds(200);
    options.policy.coalesce = std::chrono::milliseconds(200);
    options.policy.backoffBase = std::chrono::milliseconds(100);
    return options;
}

QString settingsText()
{
    // A file that cannot be opened reads as empty text, so a check that something is absent says
    // more next to one that something is present.
    QFile file(DesktopSettings::filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// The tests share nothing: each has its own home, database, token store and double. Locals are
// destroyed in reverse order, so the controller, declared after the database and the token store
// it is given by reference, goes before them.
class TstReplicationController : public QObject {
    Q_OBJECT

private slots:
    void addReplicateFiguresAndRemove()
    {
        TempHome home;
        QTemporaryDir dir;
        auto db = wait(Database::open(dir.filePath(QStringLiteral("kolvex_ipfs.db"))));
        InMemoryAuthTokenStore tokens;
        PinningServicePeer peer({"--queued-ms", "50", "--pinning-ms", "50"});
        ReplicationController controller(*db, tokens, fast());
        // Connected before load(), so a signal sent while loading would be counted too.
        QSignalSpy needed(&controller, &ReplicationController::collectionNeeded);
        wait(controller.load());
        // Nothing reads the collection before a service is added.
        QVERIFY(!controller.needsCollection());
        QCOMPARE(needed.count(), 0);
        // This is the one time the controller gets the collection, before it has a service. It
        // must keep it, since replication further down starts without a second call.
        controller.setCollection(collection());

        // Refused before anything is written.
        controller.addService("Remote", "http://203.0.113.8/pins", "service", "t", "", "");
        // This refusal needs no network and is there as soon as addService returns, unlike the
        // wrong password in the cluster test, which has to be waited for.
        QVERIFY(controller.addError().contains("https://"));
        QCOMPARE(controller.services()->rowCount(), 0);

        QSignalSpy added(&controller, &ReplicationController::serviceAdded);
        // The address is given with "/pins/" at its end, and the endpoint read back below is
        // without it, so the controller has to trim what the user pasted.
        controller.addService("Remote", peer.endpoint().toString() + "/pins/", "service", PinningServicePeer::kToken,
                              "", "");
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 5000);
        QCOMPARE(needed.count(), 1);
        QVERIFY(controller.needsCollection());
        const QString id = added.at(0).at(0).toString();
        auto *model = controller.services();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->data(model->index(0), ReplicationServicesModel::EndpointRole).toString(), peer.endpoint().toString());
        // A new service starts switched off, which is why the request log is still empty a few
        // lines down.
        QCOMPARE(model->data(model->index(0), ReplicationServicesModel::ReplicateRole).toBool(), false);
        // The token is in the store, never in the settings file.
        QCOMPARE(tokens.secrets().at("pinning-service/" + id), QString::fromLatin1(PinningServicePeer::kToken));
        QVERIFY(!settingsText().contains(PinningServicePeer::kToken));
        QVERIFY(settingsText().contains(peer.endpoint().toString()));
        // Off until turned on: nothing was sent.
        QCOMPARE(peer.requests().size(), 0);

        QSignalSpy tested(&controller, &ReplicationController::connectionTested);
        controller.testConnection(id);
        QTRY_COMPARE_WITH_TIMEOUT(tested.count(), 1, 5000);
        QCOMPARE(model->data(model->index(0), ReplicationServicesModel::ConnectionTextRole).toString(),
                 QStringLiteral("Connected"));

        // From here requests go out. The count stops at 9 because item:x has no CID, and the total
        // leaves it out as well.
        controller.setReplicate(id, true);
        QVERIFY(waitUntil([&] { return model->data(model->index(0), ReplicationServicesModel::PinnedRole).toInt() == 9; },
                          20000));
        QCOMPARE(model->data(model->index(0), ReplicationServicesModel::TotalRole).toInt(), 9);
        QCOMPARE(controller.overallFigures(), QStringList({"On Remote: 9/9"}));
        QCOMPARE(controller.remoteFigures("alpha"), QStringList({"On Remote: 6/6"}));
        QCOMPARE(controller.remoteFigures("beta"), QStringList({"On Remote: 3/3"}));
        // The false says that this node does not hold the asset, so the two lines of the text
        // differ.
        QCOMPARE(controller.assetLocations("item:1", "https://cdn.test/1.png", false),
                 QStringLiteral("This node: not pinned\nRemote: pinned"));

        // Another start reads the same services and rows.
        {
            // A second controller over the same database and token store stands for a restart. It
            // finds a service already configured, so load() itself asks for the collection, once.
            ReplicationController again(*db, tokens, fast());
            QSignalSpy neededAgain(&again, &ReplicationController::collectionNeeded);
            wait(again.load());
            QCOMPARE(neededAgain.count(), 1);
            QCOMPARE(again.services()->rowCount(), 1);
            again.setCollection(collection());
            QVERIFY(waitUntil([&] { return again.overallFigures() == QStringList({"On Remote: 9/9"}); }, 10000));
        }

        controller.removeService(id);
        // Removal finishes later than the call: the token goes first in these checks, then the
        // rows, and each is polled for.
        QVERIFY(waitUntil([&] { return tokens.secrets().empty(); }, 5000));
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(!controller.needsCollection());
        QVERIFY(waitUntil([&] { return wait(RemotePinRepository(*db).rows()).isEmpty(); }, 5000));
        // The copies on the service stay: removing a service is not deleting its pins.
        QCOMPARE(peer.pins().size(), 9);
    }

    void refusedTokenPausesWithBannerUntilUpdated()
    {
        TempHome home;
        QTemporaryDir dir;
        auto db = wait(Database::open(dir.filePath(QStringLiteral("kolvex_ipfs.db"))));
        InMemoryAuthTokenStore tokens;
        PinningServicePeer peer({"--queued-ms", "0", "--pinning-ms", "0"});
        ReplicationController controller(*db, tokens, fast());
        wait(controller.load());
        controller.setCollection(collection());
        QSignalSpy added(&controller, &ReplicationController::serviceAdded);
        // The name contains markup on purpose. The banner and the figures must show it escaped, as
        // &lt;b&gt;, or the name could format the text around it.
        controller.addService("Remote <b>", peer.endpoint().toString(), "service", "stale", "", "");
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 5000);
        const QString id = added.at(0).at(0).toString();
        controller.setReplicate(id, true);
        QVERIFY(waitUntil([&] { return !controller.bannerText().isEmpty(); }, 10000));
        QCOMPARE(controller.bannerText(),
                 QStringLiteral("Remote &lt;b&gt; refused the access token. Update it in Preferences."));
        auto *model = controller.services();
        QVERIFY(model->data(model->index(0), ReplicationServicesModel::PausedRole).toBool());
        // Takes the count once the service is paused and compares it after 400 ms. That is longer
        // than the 100 ms back-off base and the 200 ms first check, so an engine still trying
        // would have sent something.
        const int sent = peer.requests().size();
        QTest::qWait(400);
        QCOMPARE(peer.requests().size(), sent);

        // The new token alone restarts the work: replication is not switched on again, and the
        // banner clears by itself.
        controller.updateToken(id, PinningServicePeer::kToken);
        QVERIFY(waitUntil([&] { return controller.overallFigures() == QStringList({"On Remote &lt;b&gt;: 9/9"}); }, 10000));
        QVERIFY(controller.bannerText().isEmpty());
    }

    void clusterKindGetsItsTokenFromTheCluster()
    {
        TempHome home;
        QTemporaryDir dir;
        auto db = wait(Database::open(dir.filePath(QStringLiteral("kolvex_ipfs.db"))));
        InMemoryAuthTokenStore tokens;
        PinningServicePeer peer({"--mode", "cluster", "--user", "ana", "--password", "pw", "--queued-ms", "0",
                                 "--pinning-ms", "0"});
        ReplicationController controller(*db, tokens, fast());
        wait(controller.load());
        // For a cluster the user and password are exchanged for a token while adding, so a wrong
        // password already shows here and no service is added.
        controller.addService("Our cluster", peer.endpoint().toString(), "cluster", "", "ana", "wrong");
        QVERIFY(waitUntil([&] { return !controller.addError().isEmpty(); }, 5000));
        QCOMPARE(controller.addError(), QStringLiteral("The service refused the access token"));
        // Created after the failed attempt, so the count of 1 belongs to the second call.
        QSignalSpy added(&controller, &ReplicationController::serviceAdded);
        controller.addService("Our cluster", peer.endpoint().toString(), "cluster", "", "ana", "pw");
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 5000);
        const QString id = added.at(0).at(0).toString();
        // Two dots make three parts, the shape of a JWT. What is stored is thus the token the
        // cluster issued and not the password "pw", which has no dot.
        QCOMPARE(tokens.secrets().at("pinning-service/" + id).count(u'.'), 2);
        QVERIFY(!settingsText().contains("pw"));
        // Here the collection arrives after the service was added, the reverse of the first test;
        // both orders have to work.
        controller.setCollection(collection());
        controller.setReplicate(id, true);
        QVERIFY(waitUntil([&] { return controller.overallFigures() == QStringList({"On Our cluster: 9/9"}); }, 10000));
    }
};

QTEST_GUILESS_MAIN(TstReplicationController)
#include "tst_replication_controller.moc"
