#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <QTemporaryDir>

#include <csignal>

#include "dashboard/dashboard_controller.h"
#include "ipfs/kubo_service.h"
#include "list_feed.h"
#include "pinning/pin_service.h"
#include "config/app_paths.h"
#include "store/database.h"
#include "pin_peers.h"
#include "test_support.h"
#include "util/log_book.h"
#include "util/logging.h"
#include "util/plural_forms.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

ItemDocument item(const QString &id, const QString &title)
{
    ItemDocument doc;
    doc.itemId = id;
    doc.title = title;
    return doc;
}

// One set "s1" with item i1 in n variants v1..vn, each with one image. failing: 1-based
// positions of variants whose image the CDN refuses (404). urlQuery goes on every other image.
struct Assets {
    QList<SetDocument> sets;
    QList<OwnedPrint> prints;
};

Assets variantAssets(const PinPeers &peers, const QString &prefix, int n, QList<int> failing = {},
                     const QString &urlQuery = {})
{
    SetDocument set;
    set.id = prefix + QStringLiteral("s1");
    set.title = QStringLiteral("Set ") + prefix;
    set.items = {item(prefix + QStringLiteral("i1"), QStringLiteral("Space Cat"))};
    Assets assets;
    for (int k = 1; k <= n; ++k) {
        VariantDocument variant;
        variant.variantId = QStringLiteral("%1v%2").arg(prefix).arg(k);
        variant.title = QStringLiteral("Variant %1").arg(k);
        variant.imageUrl = peers.cdnUrl(QStringLiteral("%1/v%2.png").arg(prefix).arg(k),
                                        failing.contains(k) ? QStringLiteral("status=404") : urlQuery);
        variant.imageCid = QStringLiteral("bafy%1v%2").arg(prefix).arg(k);
        set.variants.append(variant);
        assets.prints.append(OwnedPrint{set.items[0].itemId, variant.variantId});
    }
    assets.sets = {set};
    return assets;
}

int countStatus(const QList<Pin> &pins, PinStatus status)
{
    return int(std::count_if(pins.begin(), pins.end(), [status](const Pin &p) { return p.status == status; }));
}

// Starts Pin All without waiting for it; the flag turns true once the run has ended.
QCoro::Task<> pinAllThenMark(DashboardController *c, std::shared_ptr<bool> finished)
{
    co_await c->pinAllTask();
    *finished = true;
}

std::shared_ptr<bool> startPinAll(DashboardController *c)
{
    auto finished = std::make_shared<bool>(false);
    pinAllThenMark(c, finished);
    return finished;
}

// CDN requests whose path contains part.
int cdnHits(PinPeers &peers, const QString &part)
{
    const QStringList lines = peers.cdn().requests();
    return int(std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(part); }));
}

}  // namespace

class TestDashboardController : public QObject {
    Q_OBJECT

    std::unique_ptr<PinPeers> m_peers;
    std::unique_ptr<TempHome> m_home;
    // The settings file (the automatic pin's choice) under the test's HOME, not the user's.
    std::unique_ptr<ScopedEnv> m_xdg;
    std::unique_ptr<PinService> m_service;
    QList<ListFeed *> m_feeds;
    QStringList m_toasts;  // every toast shown, in order
    QList<bool> m_toastSuccess;  // and whether each was a success
    struct Question {
        QString title, text, cancel, ok;
    };
    QList<Question> m_questions;

    std::unique_ptr<DashboardController> makeController(int projects, std::chrono::milliseconds toast = std::chrono::milliseconds(2200),
                                                        KuboService *kubo = nullptr)
    {
        std::vector<std::unique_ptr<CollectionFeed>> feeds;
        m_feeds.clear();
        for (int p = 0; p < projects; ++p) {
            auto feed = std::make_unique<ListFeed>(QStringLiteral("project-%1").arg(p));
            m_feeds.append(feed.get());
            feeds.push_back(std::move(feed));
        }
        DashboardOptions options;
        options.toastDuration = toast;
        options.kuboService = kubo;
        auto controller = std::make_unique<DashboardController>(std::move(feeds), m_service.get(),
                                                                QStringLiteral("uid-1"), options);
        Toaster *toaster = controller->toaster();
        connect(toaster, &Toaster::changed, this, [this, toaster] {
            if (toaster->visible()) {
                m_toasts << toaster->message();
                m_toastSuccess << toaster->success();
            }
        });
        return controller;
    }

    // Answers every question of the controller's broker with `answer`, recording it.
    QMetaObject::Connection m_answering;
    void answerWith(DashboardController *c, bool answer)
    {
        disconnect(m_answering);
        ConfirmBroker *broker = c->confirmBroker();
        m_answering = connect(broker, &ConfirmBroker::confirmRequested, this,
                              [this, broker, answer](int id, const QString &title, const QString &text,
                                                     const QString &cancel, const QString &ok) {
                                  m_questions.append({title, text, cancel, ok});
                                  broker->answerConfirm(id, answer);
                              });
    }

    // Feeds every project its lists and waits for the automatic enqueue to have read its rows.
    void load(DashboardController &c, const QList<Assets> &perProject, int expectedRows)
    {
        for (int p = 0; p < m_feeds.size(); ++p) {
            m_feeds[p]->setSets(perProject.value(p).sets);
            m_feeds[p]->setPrints(perProject.value(p).prints);
        }
        c.start();
        QVERIFY(waitUntil([&] { return c.view() != DashboardController::View::Loading; }, 10000));
        QVERIFY2(waitUntil([&] { return c.pins().size() == expectedRows; }, 20000),
                 qPrintable(QString::number(c.pins().size())));
    }

    QList<Pin> table() { return wait(m_service->repository.getAll()); }

#define LOAD(...)                      \
    do {                               \
        load(__VA_ARGS__);             \
        if (QTest::currentTestFailed()) \
            return;                    \
    } while (false)

private slots:
    void initTestCase()
    {
        // The toasts read in the singular and plural as the app shows them.
        installEnglishPluralForms();
        installLogHandler();
        m_peers = std::make_unique<PinPeers>();
        QVERIFY2(m_peers->ok(), qPrintable(m_peers->failure()));
    }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_xdg = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", std::nullopt);
        m_service = std::make_unique<PinService>(*wait(openAppDatabase()), m_peers->apiUrl(), std::chrono::seconds(5), std::chrono::seconds(20));
        // Start-up opens the database before any screen exists; two first opens at once race.
        table();
        m_toasts.clear();
        m_toastSuccess.clear();
        m_questions.clear();
    }

    void cleanup()
    {
        // Let detached work of a destroyed controller finish against this test's database.
        QTest::qWait(50);
        m_service.reset();
        m_xdg.reset();
        m_home.reset();
    }

    void loadingSelectionAndAutoEnqueue()
    {
        auto c = makeController(2);
        m_feeds[0]->setSets(variantAssets(*m_peers, "a", 2).sets);
        m_feeds[0]->setPrints({});
        const Assets second = variantAssets(*m_peers, "b", 3);
        m_feeds[1]->setSets(second.sets);
        m_feeds[1]->setDeliverOnSubscribe(false);
        c->start();
        QCOMPARE(m_feeds[1]->lastUid, QStringLiteral("uid-1"));
        QTest::qWait(50);  // nothing to wait for: the second project's lists must not come
        QCOMPARE(c->view(), DashboardController::View::Loading);
        m_feeds[1]->setSets(second.sets);
        QCOMPARE(c->view(), DashboardController::View::Loading);
        QVERIFY(!c->autoEnqueued());
        m_feeds[1]->setPrints(second.prints);
        QCOMPARE(c->view(), DashboardController::View::Dashboard);
        QVERIFY(c->autoEnqueued());
        // Only project 1 has prints: it is shown although the stored selection is 0.
        QCOMPARE(c->selectedIndex(), 0);
        QCOMPARE(c->shownIndex(), 1);
        QCOMPARE(c->shownProjectId(), QStringLiteral("project-1"));
        QCOMPARE(c->fandomCards()->rowCount(), 1);
        QVERIFY(waitUntil([&] { return c->pins().size() == 3; }));
        // Project 0's set has no owned item: enqueued nothing.
        QCOMPARE(c->hero()->total(), 3);
        QCOMPARE(c->hero()->percentText(), QStringLiteral("0.0% replicated"));
        QCOMPARE(c->hero()->variantCount(), 3);
        QCOMPARE(c->tree()->rowCount(), 1);

        // A later value shows at once, and its new asset gets its row once the collection has
        // settled (collectiblesBoughtWhileOpen has the rest).
        Assets more = variantAssets(*m_peers, "b", 4);
        m_feeds[1]->setSets(more.sets);
        m_feeds[1]->setPrints(more.prints);
        QCOMPARE(c->hero()->variantCount(), 4);
        QVERIFY(waitUntil([&] { return c->pins().size() == 4; }));
        QCOMPARE(table().size(), 4);

        // A stream error keeps the previous lists.
        m_feeds[1]->failSets(QStringLiteral("permission denied"));
        QCOMPARE(c->setsPerProject()[1].size(), 1);
        QCOMPARE(c->hero()->variantCount(), 4);

        // Sync: loading until both projects deliver again, then the enqueue runs once more.
        m_feeds[1]->setDeliverOnSubscribe(true);
        c->syncData();
        QCOMPARE(c->view(), DashboardController::View::Loading);
        QVERIFY(!c->autoEnqueued());
        QVERIFY(waitUntil([&] { return c->view() == DashboardController::View::Dashboard; }));
        QVERIFY(waitUntil([&] { return c->pins().size() == 4; }));
        QCOMPARE(m_feeds[1]->setsSubscriptions, 2);
        // The old subscriptions end on a later turn of the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(m_feeds[0]->openStreams(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_feeds[1]->openStreams(), 2, 5000);
    }

    // Sets bought while the dashboard is open get their rows as soon as the collection settles:
    // one enqueue for a burst of snapshots, and rows that exist keep their state (a failure its
    // banner). "Pin new collectibles automatically" (off by default, kept in the settings) then
    // pins exactly the new rows, after a Pin All already running; off, they stay pending.
    void collectiblesBoughtWhileOpen_data()
    {
        QTest::addColumn<bool>("autoPin");
        QTest::addColumn<bool>("duringRun");
        QTest::newRow("off: pending") << false << false;
        QTest::newRow("on: pinned") << true << false;
        QTest::newRow("on, during a Pin All: pinned after it") << true << true;
    }
    void collectiblesBoughtWhileOpen()
    {
        QFETCH(bool, autoPin);
        QFETCH(bool, duringRun);
        KuboServiceOptions o;
        o.apiPort = quint16(m_peers->apiUrl().port());
        o.gatewayPort = closedPort();
        o.swarmPort = closedPort();
        KuboService kubo(o);
        wait(kubo.start());
        QCOMPARE(kubo.status(), KuboStatus::Ready);
        auto c = makeController(1, std::chrono::milliseconds(2200), &kubo);
        AutoPinner *pinner = c->pinRun()->autoPin();
        QVERIFY(!pinner->enabled());
        pinner->setEnabled(autoPin);

        const QString prefix = QStringLiteral("buy%1%2").arg(int(autoPin)).arg(int(duringRun));
        Assets owned = variantAssets(*m_peers, prefix, 3);
        // During a run, its last image waits until the test lets the CDN answer.
        QTemporaryDir gates;
        const QString release = gates.filePath(QStringLiteral("slow"));
        if (duringRun)
            owned.sets[0].variants[2].imageUrl = m_peers->cdnUrl(prefix + "/slow.png", "waitFor=" + release);
        LOAD(*c, {owned}, 3);
        std::shared_ptr<bool> firstRun;
        if (duringRun) {
            firstRun = startPinAll(c.get());
            QVERIFY(waitUntil([&] { return c->pinRun()->done() >= 2; }, 20000));
        } else {
            const Pin failed = c->pins()[2];
            wait(m_service->repository.updateError(failed.nftId, failed.assetUrl, QStringLiteral("boom")));
            wait(c->refreshPinsTask());
        }

        // Two sets bought, each arriving as a snapshot of the sets and one of the prints.
        appLog().clear();
        const Assets first = variantAssets(*m_peers, prefix + "a", 2);
        const Assets second = variantAssets(*m_peers, prefix + "b", 2);
        m_feeds[0]->setSets(owned.sets + first.sets);
        m_feeds[0]->setPrints(owned.prints + first.prints);
        m_feeds[0]->setSets(owned.sets + first.sets + second.sets);
        m_feeds[0]->setPrints(owned.prints + first.prints + second.prints);
        QVERIFY(waitUntil([&] { return c->pins().size() == 7; }, 5000));
        QCOMPARE(c->pinsForFandomIndex(0).total, 7);
        QCOMPARE(c->hero()->total(), 7);
        QCOMPARE(appLog().lines().filter(QStringLiteral("new assets queued")),
                 QStringList{QStringLiteral("[Pin] the collection changed: 4 new assets queued")});
        const auto isNew = [&](const Pin &pin) {
            return pin.nftId.startsWith("variant:" + prefix + "a") || pin.nftId.startsWith("variant:" + prefix + "b");
        };
        const auto newPinned = [&] {
            const QList<Pin> rows = table();
            return int(std::count_if(rows.begin(), rows.end(),
                                     [&](const Pin &p) { return isNew(p) && p.status == PinStatus::pinned; }));
        };

        if (duringRun) {
            // The new rows wait for the run in hand, which cannot end before its slow image.
            QVERIFY(waitUntil([&] { return pinner->waiting().size() == 4; }));
            QVERIFY(c->pinRun()->pinningAll());
            QVERIFY(QFile(release).open(QIODevice::WriteOnly));
            QVERIFY(waitUntil([&] { return *firstRun; }, 20000));
        }
        if (autoPin) {
            QVERIFY2(waitUntil([&] { return newPinned() == 4; }, 20000), qPrintable(m_toasts.join(" | ")));
            QVERIFY(waitUntil([&] { return !c->pinRun()->pinningAll(); }, 20000));
            // A Pin All of the four new rows alone, after the run that was going on.
            QVERIFY2(m_toasts.contains(QStringLiteral("Pinning 4/4…")), qPrintable(m_toasts.join(" | ")));
            if (duringRun)
                QVERIFY(m_toasts.indexOf(QStringLiteral("Pinning 3/3…")) < m_toasts.indexOf(QStringLiteral("Pinning 4/4…")));
        } else {
            // Nothing announces that no run starts: a window in which none may.
            QTest::qWait(300);
            QVERIFY(!c->pinRun()->pinningAll());
            QCOMPARE(newPinned(), 0);
            QCOMPARE(cdnHits(*m_peers, prefix + "a/"), 0);
        }
        if (!duringRun) {
            // The failed row keeps its failure: only new assets were written.
            const QList<Pin> rows = table();
            QCOMPARE(rows[2].status, PinStatus::error);
            QCOMPARE(rows[2].errorMessage.value_or(QString()), QStringLiteral("boom"));
            QCOMPARE(c->hero()->errors(), 1);
        }

        // The choice outlives the dashboard.
        c.reset();
        QCOMPARE(makeController(1)->pinRun()->autoPin()->enabled(), autoPin);
        kubo.shutdown();
    }

    void autoEnqueueFailureIsSilent()
    {
        auto c = makeController(1);
        SetDocument bad;
        bad.id = "s";
        bad.title = "Bad";
        bad.items = {item("i", "x")};
        // A non-text element in a Cids/Urls pair cannot be read as assets.
        bad.items[0].contentBack = nlohmann::ordered_json::parse(R"({"backUrls": [1], "backCids": ["c"]})");
        m_feeds[0]->setSets({bad});
        m_feeds[0]->setPrints({OwnedPrint{"i", "v"}});
        c->start();
        QVERIFY(waitUntil([&] { return c->autoEnqueued(); }));
        QTest::qWait(300);
        QVERIFY(m_toasts.isEmpty());
        QCOMPARE(c->view(), DashboardController::View::Dashboard);
    }

    void pinAllQuestion_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("asked");
        QTest::newRow("500 rows: no question") << 500 << false;
        QTest::newRow("501 rows: question") << 501 << true;
    }
    void pinAllQuestion()
    {
        QFETCH(int, pending);
        QFETCH(bool, asked);
        auto c = makeController(2);
        answerWith(c.get(), false);
        m_service->downloadsPerHost = 1;  // rows one per CDN answer: the cancel below meets the run early
        const Assets assets = variantAssets(*m_peers, "q", 3, {}, QStringLiteral("delay=100"));
        // Rows of the collection's other fandom count too.
        const Assets other = variantAssets(*m_peers, "o", pending - 3, {}, QStringLiteral("delay=100"));
        LOAD(*c, {assets, other}, pending);
        // A failed row of the fandom: only Pin All's own enqueue makes it pending again, so the
        // count (and the question) shows that the enqueue ran first.
        const QList<Pin> loaded = c->pins();
        const auto found = std::find_if(loaded.begin(), loaded.end(),
                                        [](const Pin &pin) { return pin.nftId == u"variant:qv3"; });
        QVERIFY(found != loaded.end());
        const Pin failed = *found;
        wait(m_service->repository.updateError(failed.nftId, failed.assetUrl, QStringLiteral("boom")));
        wait(c->refreshPinsTask());
        QCOMPARE(c->hero()->errors(), 1);

        const auto finished = startPinAll(c.get());
        if (asked) {
            QVERIFY(waitUntil([&] { return *finished; }, 20000));
            QCOMPARE(m_questions.size(), 1);
            QCOMPARE(m_questions[0].title, QStringLiteral("Pin All Images?"));
            QCOMPARE(m_questions[0].text, QStringLiteral("Would you like to pin all 501 images associated with your "
                                                         "collectibles? This could take several minutes."));
            QCOMPARE(m_questions[0].cancel, QStringLiteral("Cancel"));
            QCOMPARE(m_questions[0].ok, QStringLiteral("Yes, Pin All"));
            QCOMPARE(m_toasts.last(), QStringLiteral("Pinning cancelled."));
            // The enqueue had happened; nothing was pinned.
            const QList<Pin> rows = table();
            QCOMPARE(rows.size(), 501);
            QCOMPARE(countStatus(rows, PinStatus::pending), 501);
        } else {
            QVERIFY(waitUntil([&] { return c->pinRun()->done() >= 1; }, 20000));
            QVERIFY(m_questions.isEmpty());
            QCOMPARE(c->pinRun()->total(), 500);
            // Every asset of the run is in flight until its own pin ends.
            QCOMPARE(c->pinRun()->inFlightKeys().size(), 500 - c->pinRun()->done());
            c->pinRun()->cancelPinAll();
            QVERIFY(waitUntil([&] { return *finished; }, 20000));
            QCOMPARE(m_toasts.last(), QStringLiteral("Pinning cancelled."));
            QVERIFY(countStatus(table(), PinStatus::pinned) <= 2 + m_service->addsInFlight);
        }
        QCOMPARE(m_toasts.first(), QStringLiteral("Preparing pins…"));
        QVERIFY(!c->pinRun()->pinningAll());
        QCOMPARE(c->pinRun()->done(), 0);
        QCOMPARE(c->pinRun()->total(), 0);
        QVERIFY(c->pinRun()->inFlightKeys().isEmpty());
    }

    // Assets of their own failing do not stop the run: every row is attempted, and the run ends
    // with one toast that counts the failures and names the last.
    void pinAllGoesOnPastFailedAssets()
    {
        auto c = makeController(1);
        LOAD(*c, {variantAssets(*m_peers, "f", 5, {2, 4})}, 5);
        c->selectFandom(0);
        c->dismissErrorBanner();
        wait(c->pinAllTask());
        QVERIFY(m_toasts.contains(QStringLiteral("Pinning 5/5…")));
        const QList<Pin> rows = c->pins();
        QCOMPARE(m_toasts.last(), QStringLiteral("2 assets failed to pin. Last error: ") +
                                      rows[3].errorMessage.value_or(QString()));
        QCOMPARE(std::count_if(m_toasts.begin(), m_toasts.end(), [](const QString &t) { return t.contains(u"failed"); }), 1);
        QVERIFY(!m_toastSuccess.last());
        QCOMPARE(rows, table());  // the in-memory copy follows every attempt
        QCOMPARE(countStatus(rows, PinStatus::pinned), 3);
        QCOMPARE(countStatus(rows, PinStatus::error), 2);
        QCOMPARE(rows[1].status, PinStatus::error);
        QCOMPARE(rows[3].status, PinStatus::error);
        QVERIFY(rows[3].errorMessage.value_or(QString()).contains(QStringLiteral("404")));
        QCOMPARE(c->hero()->errors(), 2);
        QCOMPARE(c->hero()->pinned(), 3);
        QCOMPARE(c->hero()->percentText(), QStringLiteral("60.0% replicated"));
        // The banner was dismissed before the run; choosing a fandom brings it back.
        QVERIFY(!c->showFailedPinsBanner());
        c->selectFandom(0);
        QVERIFY(c->showFailedPinsBanner());
        QVERIFY(!c->pinRun()->pinningAll());

        // The tree follows: expand the set, the item and a failed variant.
        c->toggleExpansion("s:fs1");
        c->toggleExpansion("fi1");
        c->toggleExpansion("v:fv4");
        auto *tree = c->tree();
        using Kind = CollectionTreeModel::Kind;
        QList<Kind> kinds;
        for (int r = 0; r < tree->rowCount(); ++r)
            kinds << Kind(tree->index(r).data(CollectionTreeModel::KindRole).toInt());
        QCOMPARE(kinds, (QList<Kind>{Kind::Set, Kind::Item, Kind::Variant, Kind::Variant, Kind::Variant, Kind::Variant,
                                     Kind::Asset, Kind::Variant}));
        QCOMPARE(tree->index(0).data(CollectionTreeModel::StatusLabelRole).toString(), QStringLiteral("Errors"));
        QCOMPARE(tree->index(6).data(CollectionTreeModel::PinStatusLabelRole).toString(), QStringLiteral("error"));
        QCOMPARE(tree->index(2).data(CollectionTreeModel::StatusLabelRole).toString(), QStringLiteral("Pinned"));
    }

    void cancelDuringRun()
    {
        auto c = makeController(1);
        // One download at a time: the rows come one per CDN answer, so a cancel meets the run
        // early (with every row fetched and added at once, the run would be over before it).
        m_service->downloadsPerHost = 1;
        LOAD(*c, {variantAssets(*m_peers, "c", 6, {}, QStringLiteral("delay=150"))}, 6);
        const auto finished = startPinAll(c.get());
        QVERIFY(c->pinRun()->pinningAll());
        QCOMPARE(c->pinRun()->cancelButtonText(), QStringLiteral("Cancel"));
        QVERIFY(waitUntil([&] { return c->pinRun()->done() >= 1; }, 20000));
        QCOMPARE(c->pinRun()->cancelButtonText(), QStringLiteral("Cancel (%1/6)").arg(c->pinRun()->done()));
        c->pinRun()->cancelPinAll();
        QVERIFY(c->pinRun()->cancelRequested());
        QVERIFY(waitUntil([&] { return *finished; }, 20000));
        QCOMPARE(m_toasts.last(), QStringLiteral("Pinning cancelled."));
        const int pinned = countStatus(table(), PinStatus::pinned);
        // What was done at the cancel, and the rows whose adds were at the node then.
        QVERIFY2(pinned >= 1 && pinned <= 2 + m_service->addsInFlight, qPrintable(QString::number(pinned)));
        QCOMPARE(countStatus(table(), PinStatus::pending), 6 - pinned);
        QVERIFY(c->pinRun()->cancelRequested());  // stays until the next run

        // The next run starts with the flag cleared and pins the rest.
        auto next = c->pinAllTask();
        QVERIFY(!c->pinRun()->cancelRequested());
        wait(std::move(next));
        QCOMPARE(m_toasts.last(), QStringLiteral("Pinned successfully."));
        QCOMPARE(countStatus(table(), PinStatus::pinned), 6);
        QCOMPARE(c->hero()->complete(), true);
        QCOMPARE(c->hero()->percentText(), QStringLiteral("100.0% replicated"));
    }

    // Pin events, unpin, reset, the enqueue and collection updates change rows in place: the
    // tree is never reset while the fandom shown stays, so the view keeps the user's place.
    void treeKeepsTheUsersPlace()
    {
        auto c = makeController(1);
        Assets assets = variantAssets(*m_peers, "keep", 3);
        LOAD(*c, {assets}, 3);
        c->toggleExpansion("s:keeps1");
        c->toggleExpansion("keepi1");
        CollectionTreeModel *tree = c->tree();
        QAbstractItemModelTester tester(tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(tree, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(tree, &QAbstractItemModel::rowsInserted);
        const int rows = tree->rowCount();
        QCOMPARE(rows, 5);  // set, item, three variants

        wait(c->pinRun()->pinPinsTask({c->pins()[0]}));  // a pin event
        wait(c->pinRun()->unpinPinTask(c->pins()[0]));   // an unpin, then the rows read again
        wait(c->refreshPinsTask());
        QCOMPARE(resets.count(), 0);
        QCOMPARE(tree->rowCount(), rows);

        // The collection gains a variant: one row comes, the others stay.
        VariantDocument extra;
        extra.variantId = QStringLiteral("keepv4");
        extra.title = QStringLiteral("Variant 4");
        extra.imageUrl = m_peers->cdnUrl(QStringLiteral("keep/v4.png"));
        extra.imageCid = QStringLiteral("bafykeepv4");
        assets.sets[0].variants.append(extra);
        assets.prints.append(OwnedPrint{assets.sets[0].items[0].itemId, extra.variantId});
        m_feeds[0]->setSets(assets.sets);
        m_feeds[0]->setPrints(assets.prints);
        QCOMPARE(tree->rowCount(), rows + 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(tree->index(0).data(CollectionTreeModel::ExpandedRole).toBool(), true);

        answerWith(c.get(), true);
        wait(c->resetIpfsTask());
        QCOMPARE(resets.count(), 0);
        QCOMPARE(tree->rowCount(), rows + 1);

        // Choosing the fandom shown again keeps the list too.
        c->selectFandom(0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(tree->rowCount(), rows + 1);
    }

    // A stream that fails before its first value (permission denied, a malformed set) shows its
    // failure instead of loading for ever; a later good value, or Sync, replaces it.
    void failureBeforeTheFirstValue()
    {
        auto c = makeController(1);
        const Assets assets = variantAssets(*m_peers, "fail", 1);
        m_feeds[0]->setDeliverOnSubscribe(false);
        c->start();
        QSignalSpy changed(c.get(), &DashboardController::viewChanged);
        QCOMPARE(c->view(), DashboardController::View::Loading);
        m_feeds[0]->failSets(QStringLiteral("PERMISSION_DENIED: Missing or insufficient permissions."));
        QCOMPARE(c->view(), DashboardController::View::Failed);
        QCOMPARE(c->loadError(), QStringLiteral("PERMISSION_DENIED: Missing or insufficient permissions."));
        QVERIFY(changed.count() >= 1);

        // Sync listens afresh: loading again, and the lists that arrive then are shown.
        m_feeds[0]->setDeliverOnSubscribe(true);
        m_feeds[0]->setSets(assets.sets);
        m_feeds[0]->setPrints(assets.prints);
        c->syncData();
        QVERIFY(c->loadError().isEmpty());
        QVERIFY(waitUntil([&] { return c->view() == DashboardController::View::Dashboard; }, 10000));

        // After a first value, a failure keeps the last good list on screen.
        m_feeds[0]->failSets(QStringLiteral("UNAVAILABLE"));
        QCOMPARE(c->view(), DashboardController::View::Dashboard);
        QVERIFY(c->loadError().isEmpty());
    }

    // Retry all (or Pin All again) while a run goes on joins that run: nothing is pinned twice,
    // and the first run's end leaves the toolbar as it should.
    void oneRunAtATime()
    {
        auto c = makeController(1);
        LOAD(*c, {variantAssets(*m_peers, "one", 4, {}, QStringLiteral("delay=150"))}, 4);
        const auto finished = startPinAll(c.get());
        QVERIFY(waitUntil([&] { return c->pinRun()->done() >= 1; }, 20000));
        QVERIFY(c->pinRun()->pinningAll());
        wait(c->pinAllTask());  // returns at once: the run under way is the one
        QVERIFY(c->pinRun()->pinningAll());
        QVERIFY(c->pinRun()->done() >= 1);  // its progress was not reset
        QVERIFY(waitUntil([&] { return *finished; }, 20000));
        QCOMPARE(m_toasts.last(), QStringLiteral("Pinned successfully."));
        QCOMPARE(countStatus(table(), PinStatus::pinned), 4);
        for (int k = 1; k <= 4; ++k)
            QCOMPARE(cdnHits(*m_peers, QStringLiteral("one/v%1.png").arg(k)), 1);
        QVERIFY(!c->pinRun()->pinningAll());
    }

    // The first project has no prints and no card was chosen: the screen shows the second, and
    // Pin All / Retry all act on it, not on the stored selection.
    void pinAllActsOnTheFandomShown()
    {
        auto c = makeController(2);
        Assets none = variantAssets(*m_peers, "zero", 1);
        none.prints.clear();
        const Assets shown = variantAssets(*m_peers, "shown", 2);
        LOAD(*c, {none, shown}, 2);
        QCOMPARE(c->selectedIndex(), 0);
        QCOMPARE(c->shownIndex(), 1);
        const Pin failed = c->pins()[0];
        wait(m_service->repository.updateError(failed.nftId, failed.assetUrl, QStringLiteral("earlier failure")));
        wait(c->refreshPinsTask());
        QCOMPARE(c->hero()->errors(), 1);
        wait(c->pinAllTask());
        QCOMPARE(m_toasts.last(), QStringLiteral("Pinned successfully."));
        QCOMPARE(countStatus(table(), PinStatus::pinned), 2);
        QCOMPARE(c->hero()->errors(), 0);
        QVERIFY(!c->showFailedPinsBanner());
    }

    // Progress reaches the screens at most once a frame, so events of one frame show as one;
    // whatever was merged, the counts only grow, the last event is shown before the run's end
    // toast, and the rows, figures and in-flight keys end exact.
    void pinAllShowsItsLastEvent_data()
    {
        QTest::addColumn<int>("assets");
        QTest::newRow("one asset") << 1;
        QTest::newRow("many assets") << 40;
    }

    void pinAllShowsItsLastEvent()
    {
        QFETCH(int, assets);
        auto c = makeController(1);
        LOAD(*c, {variantAssets(*m_peers, "burst", assets)}, assets);
        c->selectFandom(0);
        wait(c->pinAllTask());
        const QString prefix = QStringLiteral("Pinning ");
        const QString suffix = QStringLiteral("/%1…").arg(assets);
        int last = 0;
        for (const QString &toast : std::as_const(m_toasts)) {
            if (!toast.startsWith(prefix) || !toast.endsWith(suffix))
                continue;
            const int shown = toast.mid(prefix.size(), toast.size() - prefix.size() - suffix.size()).toInt();
            QVERIFY2(shown > last, qPrintable(toast));
            last = shown;
        }
        QCOMPARE(last, assets);
        QVERIFY(m_toasts.size() >= 2);
        QCOMPARE(m_toasts.at(m_toasts.size() - 2), prefix + QString::number(assets) + suffix);
        QCOMPARE(m_toasts.last(), QStringLiteral("Pinned successfully."));
        QCOMPARE(c->pins(), table());
        QCOMPARE(countStatus(c->pins(), PinStatus::pinned), assets);
        QCOMPARE(c->hero()->pinned(), assets);
        QCOMPARE(c->hero()->total(), assets);
        QVERIFY(c->pinRun()->inFlightKeys().isEmpty());
        QCOMPARE(c->pinRun()->done(), 0);
        QCOMPARE(c->pinRun()->total(), 0);
    }

    // Every row a Pin All pins reaches the dashboard through pinsUpdated, the last frame's too,
    // each ending pinned; the rows it read first come through pinsReloaded, and the rows it
    // held as pinning are let go by its end.
    void pinAllHandsBackEveryRow()
    {
        const int assets = 30;
        auto c = makeController(1);
        LOAD(*c, {variantAssets(*m_peers, "back", assets)}, assets);
        PinRunController *run = c->pinRun();
        QSignalSpy reloaded(run, &PinRunController::pinsReloaded);
        QSignalSpy frames(run, &PinRunController::pinsUpdated);
        QSignalSpy single(run, &PinRunController::pinUpdated);
        QSignalSpy inFlight(run, &PinRunController::inFlightChanged);
        wait(c->pinAllTask());

        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(reloaded.at(0).at(0).value<QList<Pin>>().size(), assets);
        QHash<QString, PinStatus> last;
        for (const QList<QVariant> &frame : std::as_const(frames)) {
            for (const Pin &pin : frame.at(0).value<QList<Pin>>())
                last.insert(pin.pinKey(), pin.status);
        }
        QCOMPARE(last.size(), assets);
        for (auto it = last.cbegin(); it != last.cend(); ++it)
            QVERIFY2(it.value() == PinStatus::pinned, qPrintable(it.key()));
        QCOMPARE(single.count(), 0);  // the per-row path is the selective pins'
        QVERIFY(inFlight.count() >= 2);
        QVERIFY(run->inFlightKeys().isEmpty());
        QCOMPARE(countStatus(c->pins(), PinStatus::pinned), assets);
    }

    // Pin All pins the signed-in collection's rows; a row another account left pending stays
    // as it is and is never reported to this one.
    void pinAllLeavesOtherAccountsRows()
    {
        auto c = makeController(1);
        Pin foreign;
        foreign.nftId = QStringLiteral("item:someone-else");
        foreign.assetUrl = QStringLiteral("ftp://elsewhere.example/unsupported.png");
        foreign.cid = QStringLiteral("bafyforeign");
        wait(m_service->repository.upsert(foreign));
        LOAD(*c, {variantAssets(*m_peers, "mine", 2)}, 3);
        wait(c->pinAllTask());
        QCOMPARE(m_toasts.last(), QStringLiteral("Pinned successfully."));
        QVERIFY(m_toasts.contains(QStringLiteral("Pinning 2/2…")));
        const QList<Pin> rows = table();
        QCOMPARE(countStatus(rows, PinStatus::pinned), 2);
        const auto left = std::find_if(rows.begin(), rows.end(), [](const Pin &p) { return p.nftId == u"item:someone-else"; });
        QVERIFY(left != rows.end());
        QCOMPARE(left->status, PinStatus::pending);
        QVERIFY(!left->errorMessage);
    }

    // In-flight keys belong to whoever set them: each asset leaves the set when its own pin
    // ends, an unpinned or reset row is not shown as pinning, and the end of Pin All leaves a
    // selective pin still running with its keys.
    void inFlightKeysBelongToTheirRun()
    {
        auto c = makeController(1);
        Assets assets = variantAssets(*m_peers, "own", 4, {}, QStringLiteral("delay=200"));
        // A fifth image the selective pin waits for until the test lets the CDN answer it.
        QTemporaryDir gates;
        const QString release = gates.filePath(QStringLiteral("slow"));
        VariantDocument slow;
        slow.variantId = QStringLiteral("ownslow");
        slow.title = QStringLiteral("Slow");
        slow.imageUrl = m_peers->cdnUrl(QStringLiteral("own/slow.png"), QStringLiteral("waitFor=") + release);
        slow.imageCid = QStringLiteral("bafyownslow");
        assets.sets[0].variants.append(slow);
        assets.prints.append(OwnedPrint{assets.sets[0].items[0].itemId, slow.variantId});
        LOAD(*c, {assets}, 5);
        // The runs hand the dashboard each change of their keys; what it shows stays their set.
        int checks = 0;
        QStringList differing;
        connect(c->pinRun(), &PinRunController::inFlightChanged, this, [&] {
            ++checks;
            if (c->inFlightKeys() != c->pinRun()->inFlightKeys())
                differing << QStringLiteral("after change %1: %2 shown, %3 held")
                                 .arg(checks)
                                 .arg(c->inFlightKeys().size())
                                 .arg(c->pinRun()->inFlightKeys().size());
        });
        const QList<Pin> rows = c->pins();
        const Pin slowRow = *std::find_if(rows.begin(), rows.end(), [](const Pin &p) { return p.nftId == u"variant:ownslow"; });

        // The selective pin of the slow row starts first; Pin All then takes the other four.
        c->pinRun()->pinPins({slowRow});
        QVERIFY(c->pinRun()->inFlightKeys().contains(slowRow.pinKey()));
        const auto finished = startPinAll(c.get());
        QVERIFY(waitUntil([&] { return c->pinRun()->done() >= 1; }, 20000));
        const Pin first = *std::find_if(c->pins().begin(), c->pins().end(),
                                        [](const Pin &p) { return p.status == PinStatus::pinned; });
        QVERIFY(!c->pinRun()->inFlightKeys().contains(first.pinKey()));  // its pin ended
        QVERIFY(c->pinRun()->inFlightKeys().size() >= 2);

        // Unpinned during the run: pending again, not pinning.
        wait(c->pinRun()->unpinPinTask(first));
        QVERIFY(!c->pinRun()->inFlightKeys().contains(first.pinKey()));
        const int firstRow = int(std::find_if(c->pins().begin(), c->pins().end(),
                                              [&](const Pin &p) { return p.pinKey() == first.pinKey(); })
                                 - c->pins().begin());
        QCOMPARE(c->pins()[firstRow].status, PinStatus::pending);

        QVERIFY(waitUntil([&] { return *finished; }, 20000));
        // Pin All is over; the selective pin of the slow row is not, until its image comes.
        QCOMPARE(c->pinRun()->inFlightKeys(), QSet<QString>{slowRow.pinKey()});
        QVERIFY(QFile(release).open(QIODevice::WriteOnly));
        QVERIFY(waitUntil([&] { return c->pinRun()->inFlightKeys().isEmpty(); }, 20000));
        QCOMPARE(countStatus(table(), PinStatus::pinned), 4);  // all but the unpinned one

        // Reset during a run: every row is pending and none is shown as pinning.
        answerWith(c.get(), true);
        auto again = c->pinRun()->pinPinsTask(c->pins());
        QVERIFY(!c->pinRun()->inFlightKeys().isEmpty());
        wait(c->resetIpfsTask());
        QVERIFY(c->pinRun()->inFlightKeys().isEmpty());
        wait(std::move(again));
        QVERIFY(c->pinRun()->inFlightKeys().isEmpty());
        QVERIFY(c->inFlightKeys().isEmpty());
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u"; ")));
        QVERIFY(checks >= 6);  // held, let go one by one, unpinned, ended, reset
    }

    // The same row twice in one action, and a row already pinned: one download for the first,
    // none for the second, and the pinned row stays pinned.
    void selectivePinTakesEachAssetOnce()
    {
        auto c = makeController(1);
        LOAD(*c, {variantAssets(*m_peers, "dup", 2)}, 2);
        wait(c->pinRun()->pinPinsTask({c->pins()[1]}));
        QCOMPARE(cdnHits(*m_peers, QStringLiteral("dup/v2.png")), 1);
        const QList<Pin> stale = table();  // row 1 pinned now; a stale copy still says so
        Pin pendingCopyOfPinned = stale[1];
        pendingCopyOfPinned.status = PinStatus::pending;
        wait(c->pinRun()->pinPinsTask({stale[0], stale[0], pendingCopyOfPinned}));
        QCOMPARE(cdnHits(*m_peers, QStringLiteral("dup/v1.png")), 1);
        QCOMPARE(cdnHits(*m_peers, QStringLiteral("dup/v2.png")), 1);
        QCOMPARE(countStatus(table(), PinStatus::pinned), 2);
        QCOMPARE(m_toasts.last(), QStringLiteral("Pinned successfully."));
    }

    void selectivePinGoesOnAfterAFailure()
    {
        auto c = makeController(1);
        LOAD(*c, {variantAssets(*m_peers, "s", 3, {2})}, 3);
        const QList<Pin> rows = c->pins();
        c->pinRun()->pinPins(rows);
        QCOMPARE(c->pinRun()->inFlightKeys().size(), 3);
        QCOMPARE(m_toasts.last(), QStringLiteral("Pinning…"));
        QVERIFY(waitUntil([&] { return c->pinRun()->inFlightKeys().isEmpty(); }, 20000));
        const QList<Pin> after = c->pins();
        QCOMPARE(after[0].status, PinStatus::pinned);
        QCOMPARE(after[1].status, PinStatus::error);
        QCOMPARE(after[2].status, PinStatus::pinned);
        QCOMPARE(after, table());
        // The batch went on to the end, and its end names the failure instead of a success.
        QCOMPARE(m_toasts.last(), QStringLiteral("Pin failed: ") + after[1].errorMessage.value_or(QString()));
        QVERIFY(!m_toastSuccess.last());
    }

    void unpinThenPinAll()
    {
        auto c = makeController(1);
        LOAD(*c, {variantAssets(*m_peers, "u", 2)}, 2);
        wait(c->pinAllTask());
        QCOMPARE(countStatus(c->pins(), PinStatus::pinned), 2);
        const Pin first = c->pins()[0];
        QVERIFY(!first.cid.isEmpty());
        auto unpin = c->pinRun()->unpinPinTask(first);
        QCOMPARE(m_toasts.last(), QStringLiteral("Unpinning…"));
        wait(std::move(unpin));
        QCOMPARE(m_toasts.last(), QStringLiteral("Unpinned."));
        QCOMPARE(c->pins()[0].status, PinStatus::pending);
        QCOMPARE(c->hero()->pinned(), 1);
        wait(c->pinAllTask());
        QCOMPARE(c->pins()[0].status, PinStatus::pinned);
        QCOMPARE(c->hero()->pinned(), 2);
    }

    // Rows the node no longer holds (a repository reset, a gc after an unpin elsewhere) go back
    // to pending when the daemon turns ready; a list that cannot be read changes nothing.
    void reconcileWithTheNode()
    {
        KuboServiceOptions o;
        o.apiPort = quint16(m_peers->apiUrl().port());
        KuboService kubo(o);
        auto c = makeController(1, std::chrono::milliseconds(2200), &kubo);
        LOAD(*c, {variantAssets(*m_peers, "r", 3)}, 3);
        wait(c->pinAllTask());
        QCOMPARE(countStatus(table(), PinStatus::pinned), 3);

        // Two pins removed behind the app's back (the daemon is shared with other tests).
        QStringList cids;
        for (const Pin &pin : table())
            cids << pin.cid;
        for (int k = 0; k < 2; ++k)
            postAndWait(QUrl(m_peers->apiUrl().toString() + "/api/v0/pin/rm?arg=" + cids[k]));
        QVERIFY(!m_peers->pins().contains(cids[0]) && !m_peers->pins().contains(cids[1]));
        QVERIFY(m_peers->pins().contains(cids[2]));

        // A list that cannot be read: no row changes.
        PinService unreachable(*wait(openAppDatabase()), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
        QVERIFY_THROWS_EXCEPTION(std::exception, wait(unreachable.reconcile()));
        QCOMPARE(countStatus(table(), PinStatus::pinned), 3);

        // The daemon turns ready (adopted here): the rows are checked and the toast counts them.
        wait(kubo.start());
        QCOMPARE(kubo.status(), KuboStatus::Ready);
        const QString toast = QStringLiteral("2 assets were no longer pinned on this node and are queued again.");
        QVERIFY(waitUntil([&] { return m_toasts.contains(toast); }, 10000));
        const QList<Pin> rows = table();
        QCOMPARE(countStatus(rows, PinStatus::pending), 2);
        QCOMPARE(rows[2].status, PinStatus::pinned);  // the node holds it: untouched
        QCOMPARE(c->pins(), rows);

        // Pin All puts them back; its own check afterwards finds nothing missing.
        m_toasts.clear();
        wait(c->pinAllTask());
        QVERIFY(m_peers->pins().contains(cids[0]) && m_peers->pins().contains(cids[1]));
        QTest::qWait(300);
        QCOMPARE(m_toasts.last(), QStringLiteral("Pinned successfully."));
        QCOMPARE(countStatus(table(), PinStatus::pinned), 3);

        // One missing reads in the singular.
        postAndWait(QUrl(m_peers->apiUrl().toString() + "/api/v0/pin/rm?arg=" + table()[1].cid));
        c->pinRun()->reconcileWithNode();
        QVERIFY(waitUntil([&] { return m_toasts.last() == QStringLiteral("1 asset was no longer pinned on this node and is queued again."); },
                          10000));
        QCOMPARE(table()[1].status, PinStatus::pending);
        kubo.shutdown();
    }

    // The sidebar's cards change row by row: a pin's figures report dataChanged for its fandom's
    // card only, a fandom that gains its first print is inserted, one that loses all is removed;
    // the model tester checks every step.
    void fandomCardsChangeRowByRow()
    {
        auto c = makeController(3);
        FandomCardsModel *cards = c->fandomCards();
        QAbstractItemModelTester tester(cards, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const Assets third = variantAssets(*m_peers, "k", 1);
        m_feeds[2]->setSets(third.sets);
        m_feeds[2]->setPrints({});
        LOAD(*c, {variantAssets(*m_peers, "g", 2), variantAssets(*m_peers, "h", 1, {}, QStringLiteral("delay=100"))}, 3);
        QCOMPARE(cards->rowCount(), 2);
        const QModelIndex first = cards->index(0);
        QCOMPARE(first.data(FandomCardsModel::ProjectIndexRole).toInt(), 0);
        QCOMPARE(first.data(FandomCardsModel::ProjectIdRole).toString(), QStringLiteral("project-0"));
        QCOMPARE(first.data(FandomCardsModel::TotalRole).toInt(), 2);
        QCOMPARE(first.data(FandomCardsModel::SetCountRole).toInt(), 1);
        QCOMPARE(first.data(FandomCardsModel::ItemCountRole).toInt(), 1);
        QVERIFY(first.data(FandomCardsModel::SelectedRole).toBool());
        QVERIFY(!cards->index(1).data(FandomCardsModel::SelectedRole).toBool());
        QVERIFY(cards->roleNames().values().contains("accent"));

        QSignalSpy changed(cards, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(cards, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(cards, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(cards, &QAbstractItemModel::rowsRemoved);
        QSignalSpy hero(c->hero(), &DashboardHero::changed);
        // A pin of fandom 1's row while fandom 0 is shown: card 1 changes, the hero does not.
        QList<Pin> other;
        for (const Pin &pin : c->pins())
            if (pin.nftId == u"variant:hv1")
                other << pin;
        QCOMPARE(other.size(), 1);
        wait(c->pinRun()->pinPinsTask(other));
        // The figures follow row events once per turn of the event loop.
        QTRY_COMPARE(cards->index(1).data(FandomCardsModel::PinnedRole).toInt(), 1);
        QVERIFY(!changed.isEmpty());
        for (const auto &args : changed) {
            QCOMPARE(args[0].toModelIndex().row(), 1);
            QCOMPARE(args[1].toModelIndex().row(), 1);
        }
        QCOMPARE(hero.size(), 0);

        // Pin All then pins fandom 0's rows: each pinned asset changes card 0 and the hero.
        changed.clear();
        wait(c->pinAllTask());
        QCOMPARE(first.data(FandomCardsModel::PinnedRole).toInt(), 2);
        QCOMPARE(first.data(FandomCardsModel::ProgressRole).toDouble(), 1.0);
        QCOMPARE(changed.size(), 2);
        // Only the figures' roles: the card's name, accent and selection stay bound as they are.
        const QList<int> figures = {FandomCardsModel::PinnedRole, FandomCardsModel::ProgressRole};
        for (const auto &args : changed) {
            QCOMPARE(args[0].toModelIndex().row(), 0);
            QCOMPARE(args[1].toModelIndex().row(), 0);
            QCOMPARE(args[2].value<QList<int>>(), figures);
        }
        QCOMPARE(hero.size(), 2);
        QCOMPARE(c->hero()->pinned(), 2);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(removed.size(), 0);

        // Selecting fandom 1 changes the selection of both cards, in place.
        changed.clear();
        c->selectFandom(1);
        QCOMPARE(changed.size(), 2);
        for (const auto &args : changed)
            QCOMPARE(args[2].value<QList<int>>(), QList<int>{FandomCardsModel::SelectedRole});
        QVERIFY(cards->index(1).data(FandomCardsModel::SelectedRole).toBool());
        QCOMPARE(reset.size(), 0);

        // Fandom 2 gains its print: a card between none is inserted at the end; fandom 0 loses
        // its prints: its card is removed.
        m_feeds[2]->setPrints(third.prints);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(cards->rowCount(), 3);
        QCOMPARE(cards->index(2).data(FandomCardsModel::ProjectIndexRole).toInt(), 2);
        m_feeds[0]->setPrints({});
        QCOMPARE(removed.size(), 1);
        QCOMPARE(cards->rowCount(), 2);
        QCOMPARE(cards->index(0).data(FandomCardsModel::ProjectIndexRole).toInt(), 1);
        QCOMPARE(reset.size(), 0);
    }

    // A frame's rows tell the tree once about each row they touch: the set and item rows they
    // share change once, each variant row once, and every row reads its new state.
    void frameOfRowsChangesEachTreeRowOnce()
    {
        auto c = makeController(1);
        LOAD(*c, {variantAssets(*m_peers, "f", 3)}, 3);
        c->toggleExpansion("s:fs1");
        c->toggleExpansion("fi1");
        CollectionTreeModel *tree = c->tree();
        QCOMPARE(tree->rowCount(), 5);  // set, item, three variants
        QList<Pin> frame = c->pins();
        for (Pin &pin : frame) {
            pin.status = PinStatus::pinned;
            pin.cid = QStringLiteral("bafyframe");
        }
        QSignalSpy changed(tree, &QAbstractItemModel::dataChanged);
        c->applyPinUpdates(frame);
        QMap<int, int> times;
        for (const auto &args : std::as_const(changed)) {
            const int first = args.at(0).toModelIndex().row();
            const int last = args.at(1).toModelIndex().row();
            for (int r = first; r <= last; ++r)
                ++times[r];
        }
        QCOMPARE(times, (QMap<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
        QCOMPARE(tree->index(0).data(CollectionTreeModel::PinnedCountRole).toInt(), 3);
        QCOMPARE(tree->index(1).data(CollectionTreeModel::PinnedCountRole).toInt(), 3);
        for (int r = 2; r < 5; ++r)
            QCOMPARE(tree->index(r).data(CollectionTreeModel::PinnedCountRole).toInt(), 1);
        QCOMPARE(c->hero()->pinned(), 3);
    }

    void unknownRowUpdateChangesNothing()
    {
        auto c = makeController(1);
        LOAD(*c, {variantAssets(*m_peers, "n", 2)}, 2);
        const QList<Pin> before = c->pins();
        QSignalSpy changed(c->tree(), &QAbstractItemModel::dataChanged);
        Pin stranger = before[0];
        stranger.assetUrl += QStringLiteral("?other");
        stranger.status = PinStatus::pinned;
        c->applyPinUpdate(stranger);
        QCOMPARE(c->pins(), before);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(c->hero()->pinned(), 0);
    }

    void helpMarker()
    {
        auto c = makeController(1);
        QSignalSpy help(c.get(), &DashboardController::helpRequested);
        QVERIFY(!QFile::exists(helpMarkerPath()));
        c->maybeShowHelp();
        QCOMPARE(help.size(), 1);
        QFile marker(helpMarkerPath());
        QVERIFY(marker.exists());
        QCOMPARE(marker.size(), 0);
        c->maybeShowHelp();
        QCOMPARE(help.size(), 1);
        QVERIFY(QFile::remove(helpMarkerPath()));
        c->maybeShowHelp();
        QCOMPARE(help.size(), 2);
    }

    void helpNotShownWhenMarkerCannotBeWritten()
    {
        // HOME below a plain file: the app directory cannot be made, so no marker and no help.
        QFile blocker(m_home->file("plain-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ScopedEnv home("HOME", m_home->file("plain-file").toUtf8());
        auto c = makeController(1);
        QSignalSpy help(c.get(), &DashboardController::helpRequested);
        c->maybeShowHelp();
        QCOMPARE(help.size(), 0);
    }

    void resetIpfs_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Reset") << true;
    }
    void resetIpfs()
    {
        QFETCH(bool, answer);
        auto c = makeController(1);
        LOAD(*c, {variantAssets(*m_peers, "r", 2)}, 2);
        wait(c->pinAllTask());
        answerWith(c.get(), answer);
        wait(c->resetIpfsTask());
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].title, QStringLiteral("Reset IPFS?"));
        QCOMPARE(m_questions[0].text, QStringLiteral("This clears the local database that tracks which images have "
                                                     "been pinned. Your IPFS node will not be affected."));
        QCOMPARE(m_questions[0].cancel, QStringLiteral("Cancel"));
        QCOMPARE(m_questions[0].ok, QStringLiteral("Reset"));
        const QList<Pin> rows = c->pins();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(countStatus(rows, answer ? PinStatus::pending : PinStatus::pinned), 2);
        QVERIFY(!rows[0].cid.isEmpty());
    }

    void questionThroughTheWindow()
    {
        auto c = makeController(1);
        QSignalSpy asked(c->confirmBroker(), &ConfirmBroker::confirmRequested);
        LOAD(*c, {variantAssets(*m_peers, "w", 2)}, 2);
        wait(c->pinAllTask());
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await c->resetIpfsTask();
            done = true;
        };
        run();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][1].toString(), QStringLiteral("Reset IPFS?"));
        QCOMPARE(asked[0][4].toString(), QStringLiteral("Reset"));
        // Closing the dialog without a choice is a no.
        c->confirmBroker()->answerConfirm(asked[0][0].toInt(), false);
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(countStatus(table(), PinStatus::pinned), 2);

        done = false;
        run();
        QCOMPARE(asked.size(), 2);
        c->confirmBroker()->answerConfirm(asked[1][0].toInt(), true);
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(countStatus(table(), PinStatus::pending), 2);
    }

    // Signing out destroys the controller while work it started goes on: that work ends as the
    // row says, touching neither the destroyed controller nor more rows than it should.
    void signOutDuring_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<int>("fewestPinned");
        QTest::addColumn<int>("mostPinned");
        // The run ends at its next event without starting another asset.
        QTest::newRow("a Pin All run") << "run" << 1 << 3;
        // The question is never answered: nothing is pinned.
        QTest::newRow("the Pin All question") << "question" << 0 << 0;
        // The batch finishes and writes its rows, with nothing drawn.
        QTest::newRow("a selective pin") << "selective" << 3 << 3;
    }

    void signOutDuring()
    {
        QFETCH(QString, during);
        QFETCH(int, fewestPinned);
        QFETCH(int, mostPinned);
        auto c = makeController(during == u"question" ? 2 : 1);
        QSignalSpy asked(c->confirmBroker(), &ConfirmBroker::confirmRequested);
        if (during == u"run") {
            LOAD(*c, {variantAssets(*m_peers, "o", 6, {}, QStringLiteral("delay=150"))}, 6);
            c->pinAll();
            QVERIFY(waitUntil([&] { return c->pinRun()->done() >= 1; }, 20000));
        } else if (during == u"question") {
            // Enough rows in the collection's other fandom for the question.
            LOAD(*c, {variantAssets(*m_peers, "d", 1), variantAssets(*m_peers, "dother", 501)}, 502);
            c->pinAll();
            QVERIFY(waitUntil([&] { return asked.size() == 1; }, 20000));
        } else {
            LOAD(*c, {variantAssets(*m_peers, "p", 3, {}, QStringLiteral("delay=100"))}, 3);
            c->pinRun()->pinPins(c->pins());
        }
        c.reset();
        if (fewestPinned > 0)
            QVERIFY(waitUntil([&] { return countStatus(table(), PinStatus::pinned) >= fewestPinned; }, 20000));
        // What must not happen has no event: a window in which the rows must stay as they are.
        QTest::qWait(1500);
        const int pinned = countStatus(table(), PinStatus::pinned);
        QVERIFY2(pinned >= fewestPinned && pinned <= mostPinned, qPrintable(QString::number(pinned)));
        QTest::qWait(600);
        QCOMPARE(countStatus(table(), PinStatus::pinned), pinned);
    }

    void selectionSearchAndExpansion()
    {
        auto c = makeController(2);
        LOAD(*c, {variantAssets(*m_peers, "x", 1, {1}), variantAssets(*m_peers, "y", 1)}, 2);
        wait(c->pinAllTask());  // the asset of project 0 fails, the run goes on to project 1
        QCOMPARE(c->pinsForFandomIndex(0).errors, 1);
        c->setSearchQuery("cat");
        c->toggleExpansion("xi1");
        c->dismissErrorBanner();
        QVERIFY(!c->showFailedPinsBanner());
        c->selectFandom(1);
        QCOMPARE(c->shownIndex(), 1);
        QVERIFY(!c->errorBannerDismissed());
        QCOMPARE(c->searchQuery(), QStringLiteral("cat"));
        QVERIFY(c->expandedKeys().contains("xi1"));
        // A stored selection out of range is clamped.
        c->selectFandom(7);
        QCOMPARE(c->shownIndex(), 1);
        c->selectFandom(0);
        QVERIFY(c->showFailedPinsBanner());
        // The search expands the card; the item row shows, collapsed or not by its key.
        QCOMPARE(c->tree()->rowCount(), 3);  // set, item (expanded by its key), its variant
        c->setSearchQuery({});
        QCOMPARE(c->tree()->rowCount(), 1);
    }

    // The daemon the app supervises is killed in the middle of Pin All: the run ends with every
    // row it did not finish still pending (none blamed as failed), the daemon reads as stopped,
    // and once it is started again Pin All pins the rest.
    void daemonKilledDuringPinAll()
    {
        QTemporaryDir bin;
        QVERIFY(QFile::link(binPath("fake-kubo"), bin.filePath("kubo")));
        ScopedEnv path("PATH", (bin.path() + ":/usr/bin:/bin").toUtf8());
        ScopedEnv repo("IPFS_PATH", m_home->file(".ipfs").toUtf8());
        // Slow adds keep the run going long enough to kill the daemon in the middle.
        std::optional<ScopedEnv> slowAdds(std::in_place, "FAKE_KUBO_ADD_DELAY_MS", QByteArray("150"));
        AppPorts ports;
        QVERIFY(ports.ok());
        KuboServiceOptions o;
        o.apiPort = ports.at(0);
        o.gatewayPort = ports.at(1);
        o.swarmPort = ports.at(2);
        o.bundleDir = QStringLiteral("/nonexistent");
        KuboService kubo(o);
        wait(kubo.start());
        QVERIFY2(kubo.status() == KuboStatus::Ready, qPrintable(kubo.errorMessage()));
        const QUrl api(QStringLiteral("http://127.0.0.1:%1").arg(o.apiPort));
        m_service = std::make_unique<PinService>(*wait(openAppDatabase()), kubo.node(), std::chrono::seconds(5),
                                                 std::chrono::seconds(20));
        const int total = 12;
        auto c = makeController(1, std::chrono::milliseconds(2200), &kubo);
        LOAD(*c, {variantAssets(*m_peers, "k", total)}, total);
        QVERIFY(waitUntil([&] { return c->pinRun()->pinAllEnabled(); }));

        auto finished = startPinAll(c.get());
        QVERIFY(waitUntil([&] { return countStatus(table(), PinStatus::pinned) >= 3; }, 20000));
        const qint64 daemon = listeningPid(o.apiPort);
        QVERIFY(daemon > 0);
        QCOMPARE(::kill(pid_t(daemon), SIGKILL), 0);
        QVERIFY(waitUntil([&] { return *finished; }, 30000));

        QVERIFY(waitUntil([&] { return kubo.status() == KuboStatus::Idle; }));
        QCOMPARE(kubo.lastExitCodeValue(), -SIGKILL);
        QVERIFY(!c->daemonReady());
        QVERIFY(!c->pinRun()->pinAllEnabled());
        QVERIFY(!c->pinRun()->pinningAll());
        const QList<Pin> stopped = table();
        const int pinnedAtKill = countStatus(stopped, PinStatus::pinned);
        QVERIFY2(pinnedAtKill >= 3 && pinnedAtKill < total, qPrintable(QString::number(pinnedAtKill)));
        QCOMPARE(countStatus(stopped, PinStatus::error), 0);
        QCOMPARE(countStatus(stopped, PinStatus::pending), total - pinnedAtKill);
        QCOMPARE(c->hero()->errors(), 0);
        QVERIFY(!c->showFailedPinsBanner());
        QVERIFY(c->pinRun()->inFlightKeys().isEmpty());
        // The run ended on a failure, and says so.
        QVERIFY2(m_toasts.last().startsWith(QStringLiteral("Pin failed: ")), qPrintable(m_toasts.last()));

        // Started again (the rows pinned before the kill are still on the node), Pin All
        // finishes the job.
        slowAdds.reset();
        wait(kubo.start());
        QVERIFY2(kubo.status() == KuboStatus::Ready, qPrintable(kubo.errorMessage()));
        QVERIFY(waitUntil([&] { return c->pinRun()->pinAllEnabled(); }));
        const QSet<QString> held = pinnedCids(api);
        for (const Pin &pin : stopped) {
            if (pin.status == PinStatus::pinned)
                QVERIFY2(held.contains(pin.cid), qPrintable(pin.cid + " is marked pinned but the node lost it"));
        }
        wait(c->pinAllTask());
        const QList<Pin> after = table();
        QCOMPARE(countStatus(after, PinStatus::pinned), total);
        const QSet<QString> heldAfter = pinnedCids(api);
        for (const Pin &pin : after)
            QVERIFY(heldAfter.contains(pin.cid));
        c.reset();
        m_service.reset();
        wait(kubo.stop());
    }
};

QTEST_MAIN(TestDashboardController)
#include "tst_dashboard_controller.moc"
