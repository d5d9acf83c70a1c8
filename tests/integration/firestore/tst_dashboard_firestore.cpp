// The dashboard over real Firestore live queries (the emulator): what a collector sees when a
// document cannot be read, and when the link to Firestore goes away while the collection
// changes and comes back.
#include <QElapsedTimer>
#include <QtTest>

#include "collection/collection_service.h"
#include "auth_test_helpers.h"
#include "dashboard/collection_feed.h"
#include "dashboard/collection_tree_model.h"
#include "dashboard/dashboard_controller.h"
#include "emulator_support.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/firestore/firestore.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "support/tcp_proxy.h"
#include "support/test_support.h"
#include "util/log_book.h"
#include "util/logging.h"
#include "util/plural_forms.h"

using namespace kolvex;
using namespace kolvex::test;
using nlohmann::ordered_json;

namespace {

const QString kUid = QStringLiteral("uid-1");
const FirebaseOptions kOptions{QStringLiteral("AIzaSyTestKey"), QStringLiteral("1:1:ios:1"), QStringLiteral("1"),
                               QStringLiteral("kolvex-prod-4b6e"), QStringLiteral("b"), QStringLiteral("com.test")};

// A set of one item in one variant with its picture (never fetched here).
ordered_json setData(const std::string &title, const std::string &itemId)
{
    const ordered_json variant{{"variantId", "v-" + itemId},
                               {"title", "Variant of " + itemId},
                               {"imageUrl", "http://cdn.kolvex.test/" + itemId + ".png"},
                               {"imageCid", "bafkreib3q6jsfikirbme32lh2amfqzgldpkycz25mtmryjhxiovj4izzfi"}};
    return ordered_json{{"title", title},
                        {"items", ordered_json::array({{{"itemId", itemId}, {"title", "Item " + itemId}}})},
                        {"variants", ordered_json::array({variant})}};
}

ordered_json printData(const std::string &itemId)
{
    return ordered_json{{"ownerId", kUid.toStdString()}, {"itemId", itemId}, {"variantId", "v-" + itemId}};
}

}  // namespace

class DashboardFirestoreTest : public QObject {
    Q_OBJECT

    // One project's collection on the dashboard, read through a relay the test can cut.
    struct Screen {
        std::unique_ptr<TcpProxy> proxy;
        std::unique_ptr<Firestore> firestore;
        std::unique_ptr<CollectionService> service;
        std::unique_ptr<DashboardController> controller;

        QVariant card(int role) const
        {
            FandomCardsModel *cards = controller->fandomCards();
            return cards->rowCount() == 1 ? cards->data(cards->index(0), role) : QVariant();
        }
        int sets() const { return card(FandomCardsModel::SetCountRole).toInt(); }
        int items() const { return card(FandomCardsModel::ItemCountRole).toInt(); }
        QString skipped() const { return card(FandomCardsModel::SkippedRole).toString(); }
        // The titles of the set rows in the collection tree, sorted.
        QStringList setTitles() const
        {
            CollectionTreeModel *tree = controller->tree();
            QStringList titles;
            for (int row = 0; row < tree->rowCount(); ++row) {
                const QModelIndex index = tree->index(row);
                if (tree->data(index, CollectionTreeModel::DepthRole).toInt() == 0)
                    titles << tree->data(index, CollectionTreeModel::TitleRole).toString();
            }
            titles.sort();
            return titles;
        }
    };

    QString m_host;
    std::unique_ptr<EmulatorAdmin> m_admin;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<PinService> m_pins;

    QString newProject(const QString &prefix)
    {
        const QString id = uniqueProjectId(prefix);
        m_admin->clearProject(id);
        return id;
    }

    std::unique_ptr<Screen> open(const QString &project, IdTokenProvider tokens = {})
    {
        auto s = std::make_unique<Screen>();
        s->proxy = std::make_unique<TcpProxy>(m_host);
        if (!s->proxy->listening())
            return nullptr;
        FirestoreSettings settings;
        settings.host = s->proxy->address();
        settings.ssl = false;
        s->firestore = std::make_unique<Firestore>(project, settings);
        if (tokens)
            s->firestore->setIdTokenProvider(std::move(tokens));
        s->service = std::make_unique<CollectionService>(project, s->firestore.get());
        std::vector<std::unique_ptr<CollectionFeed>> feeds;
        feeds.push_back(std::make_unique<CollectionServiceFeed>(s->service.get()));
        s->controller = std::make_unique<DashboardController>(std::move(feeds), m_pins.get(), kUid, DashboardOptions{});
        s->controller->start();
        return s;
    }

private slots:
    void initTestCase()
    {
        installLogHandler();
        installEnglishPluralForms();  // "1 document could not be read" reads as the app shows it
        m_host = sharedEmulatorHost();
        QVERIFY2(!m_host.isEmpty(), "the Firestore emulator fixture is not running");
        m_admin = std::make_unique<EmulatorAdmin>(m_host);
        m_home = std::make_unique<TempHome>();
        // Nothing is pinned here: the daemon's address is never called.
        m_pins = std::make_unique<PinService>(*wait(openAppDatabase()), QUrl(QStringLiteral("http://127.0.0.1:0")));
    }

    void cleanupTestCase()
    {
        m_pins.reset();
        closeAppDatabaseForTesting();
        m_home.reset();
    }

    // A set with a value of the wrong type does not stop the fandom: the card says it was left
    // out (and the log, once), what comes after is shown, and once fixed it is back.
    void aMalformedDocumentIsSkippedAndTheFandomKeepsUpdating()
    {
        const QString project = newProject(QStringLiteral("malformed"));
        m_admin->setDocument(project, "sets/s1", setData("One", "i1"));
        m_admin->setDocument(project, "prints/p1", printData("i1"));
        auto s = open(project);
        QVERIFY(s);
        QVERIFY(waitUntil([&] { return s->sets() == 1; }, 20000));
        QVERIFY(s->skipped().isEmpty());

        appLog().clear();
        m_admin->setDocument(project, "sets/s2", ordered_json{{"title", "Two"}, {"items", ordered_json::array({"not a map"})}});
        QVERIFY(waitUntil([&] { return !s->skipped().isEmpty(); }, 20000));
        QVERIFY2(s->skipped().startsWith("1 document could not be read and is not shown (set s2: "), qPrintable(s->skipped()));

        m_admin->setDocument(project, "sets/s3", setData("Three", "i3"));
        m_admin->setDocument(project, "prints/p3", printData("i3"));
        QVERIFY(waitUntil([&] { return s->sets() == 2 && s->items() == 2; }, 20000));
        QVERIFY(!s->skipped().isEmpty());
        const QStringList reports = appLog().lines().filter("sets: a document was skipped: set s2: ");
        QCOMPARE(reports.size(), 1);

        m_admin->setDocument(project, "sets/s2", setData("Two", "i2"));
        QVERIFY(waitUntil([&] { return s->sets() == 3 && s->skipped().isEmpty(); }, 20000));
        QCOMPARE(s->controller->view(), DashboardController::View::Dashboard);
    }

    // The link cut while sets and prints are added and removed on the server: the dashboard
    // says it is offline and keeps what it had; given back, it shows the server's collection
    // without a restart, within 10 s.
    void anOutageWhileTheCollectionChanges()
    {
        const QString project = newProject(QStringLiteral("outage"));
        m_admin->setDocument(project, "sets/s1", setData("One", "i1"));
        m_admin->setDocument(project, "sets/s2", setData("Two", "i2"));
        m_admin->setDocument(project, "prints/p1", printData("i1"));
        m_admin->setDocument(project, "prints/p2", printData("i2"));
        auto s = open(project);
        QVERIFY(s);
        QVERIFY(waitUntil([&] { return s->sets() == 2 && s->items() == 2; }, 20000));
        QVERIFY(!s->controller->collectionOffline());

        QCOMPARE(s->setTitles(), (QStringList{"One", "Two"}));

        s->proxy->cut();
        QVERIFY(waitUntil([&] { return s->controller->collectionOffline(); }, 20000));
        m_admin->setDocument(project, "sets/s3", setData("Three", "i3"));
        m_admin->setDocument(project, "prints/p3", printData("i3"));
        m_admin->setDocument(project, "sets/s4", setData("Four", "i4"));
        m_admin->setDocument(project, "prints/p4", printData("i4"));
        m_admin->deleteDocument(project, "prints/p1");
        m_admin->deleteDocument(project, "sets/s1");
        // Half a minute, as a collector's network goes: long enough for an uncapped back-off to
        // grow past the 10 s the return is given (it reached 38 s after a 40 s outage).
        const int triesBefore = s->proxy->accepted();
        QTest::qWait(30000);
        QVERIFY2(s->proxy->accepted() > triesBefore, "no retry while the link was cut");
        QVERIFY(s->controller->collectionOffline());
        QCOMPARE(s->setTitles(), (QStringList{"One", "Two"}));  // what was loaded stays on screen
        QCOMPARE(s->controller->view(), DashboardController::View::Dashboard);

        s->proxy->restore();
        QElapsedTimer back;
        back.start();
        const QStringList expected{"Four", "Three", "Two"};
        QVERIFY2(waitUntil([&] { return !s->controller->collectionOffline() && s->setTitles() == expected; }, 10000),
                 qPrintable(s->setTitles().join(", ") + "\n" + appLog().lines().filter("[Firestore]").join('\n').right(2000)));
        QCOMPARE(s->sets(), 3);
        QCOMPARE(s->items(), 3);
        qInfo().noquote() << QStringLiteral("the collection was back %1 ms after the link").arg(back.elapsed());
    }

    // The ID token cannot be renewed (the Auth service unreachable) while the dashboard is live:
    // the streams retry with back-off, the collection stays on screen, nobody is signed out, and
    // once the service answers again the changes made meanwhile arrive.
    void aFailingSignInRenewalKeepsTheCollection()
    {
        const QString authHost = authEmulatorHost();
        QVERIFY2(!authHost.isEmpty(), "no Auth emulator address (KOLVEX_AUTH_EMULATOR_FILE)");
        TcpProxy authLink(authHost);
        QVERIFY(authLink.listening());
        FirebaseAuthSettings settings;
        settings.emulatorHost = authLink.address();
        // Every ID token asked for is renewed first, as one is when it nears its expiry.
        settings.refreshMargin = std::chrono::hours(2);
        settings.requestTimeout = std::chrono::seconds(5);
        FirebaseAuth auth(kOptions, QStringLiteral("renewal"), std::make_shared<InMemoryAuthTokenStore>(), settings);
        QVERIFY(waitUntil([&] { return auth.authStateKnown(); }, 15000));
        wait(auth.signInWithCustomToken(unsignedCustomToken(kUid)));
        QVERIFY(auth.currentUser());

        const QString project = newProject(QStringLiteral("renewal"));
        m_admin->setDocument(project, "sets/s1", setData("One", "i1"));
        m_admin->setDocument(project, "prints/p1", printData("i1"));
        auto s = open(project, auth.idTokenProvider());
        QVERIFY(s);
        QVERIFY(waitUntil([&] { return s->sets() == 1; }, 20000));
        QVERIFY(!auth.renewalFailing());

        appLog().clear();
        authLink.cut();
        // A dropped stream asks for a token again, as one ended by the token's expiry does.
        s->proxy->cut();
        s->proxy->restore();
        QVERIFY(waitUntil([&] { return auth.renewalFailing(); }, 20000));
        m_admin->setDocument(project, "sets/s2", setData("Two", "i2"));
        m_admin->setDocument(project, "prints/p2", printData("i2"));
        const auto failures = [] {
            return appLog().lines().filter("Token refresh failed (network-request-failed): still signed in").size();
        };
        QVERIFY2(waitUntil([&] { return failures() >= 3; }, 30000), qPrintable(appLog().text().right(2000)));
        QVERIFY(auth.currentUser());
        QCOMPARE(s->sets(), 1);
        QCOMPARE(s->controller->view(), DashboardController::View::Dashboard);
        QVERIFY(s->controller->collectionOffline());
        QVERIFY2(!appLog().text().contains(QStringLiteral("AIzaSyTestKey")), "the log names the API key");

        authLink.restore();
        QVERIFY2(waitUntil([&] { return !auth.renewalFailing() && s->sets() == 2 && !s->controller->collectionOffline(); },
                           15000),
                 qPrintable(appLog().text().right(2000)));
        QVERIFY(auth.currentUser());
        QVERIFY(appLog().text().contains("[FirebaseAuth] Token refresh works again"));
    }
};

QTEST_GUILESS_MAIN(DashboardFirestoreTest)
#include "tst_dashboard_firestore.moc"
