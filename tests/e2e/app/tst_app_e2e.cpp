// The whole app against the local stack: the Firestore and Auth emulators, the platform API peer,
// the CDN (nginx serving the seeded pictures as files) and fake-kubo found on PATH as `kubo`. The app is the real one (its QML window, its
// start-up and its services), rendered offscreen and driven through mouse and keyboard events.
// With KOLVEX_E2E_DAEMON=js-ipfs the daemon is instead the js-ipfs node found on PATH as `ipfs`
// (ctest entry e2e_realnode): the same session on an IPFS node nobody here wrote.
//
// signInPinAllAndRestart runs the first session in this process, then starts this same executable
// again with only restartedAppKeepsPins, which is the second session in a new process on the same
// HOME (a restart, not a rebuilt object graph). Screenshots go to KOLVEX_SCREENSHOT_DIR.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

#include "ipfs/cid.h"
#include "config/app_version.h"
#include "config/deployment_settings.h"
#include "dashboard/dashboard_controller.h"
#include "fonts.h"
#include "ipfs/kubo_service.h"
#include "pinning/pin_service.h"
#include "startup/kolvex_ipfs_app.h"
#include "app_session.h"
#include "pin_peers.h"
#include "test_support.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_PreferencesPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_AppPlugin)

using namespace kolvex;
using namespace kolvex::test;

namespace {

const QString kEmail = QStringLiteral("demo@kolvex.test");
const QString kPassword = QStringLiteral("kolvex-demo");
const QString kOwner = QStringLiteral("demo-collector");
// The seeded fandoms, in registry order; the second has one image the CDN answers 404 for (the
// seed writes no file for it).
const QStringList kFandoms = {QStringLiteral("kolvex-prod-4b6e"), QStringLiteral("rumblepup-prod-91c2"),
                              QStringLiteral("whimsy-prod"), QStringLiteral("glimmers-prod-2f58")};
const char *kChildVar = "KOLVEX_E2E_RESTARTED";

// The daemon is the js-ipfs node rather than fake-kubo.
bool onJsIpfs()
{
    return qEnvironmentVariable("KOLVEX_E2E_DAEMON") == u"js-ipfs";
}

void saveScreenshot(QQuickWindow *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("KOLVEX_SCREENSHOT_DIR", QDir::currentPath() + QStringLiteral("/screenshots"));
    QDir().mkpath(dir);
    const QImage image = window->grabWindow();
    QVERIFY2(!image.isNull(), "the window could not be grabbed");
    QVERIFY(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The stack's addresses, handed from the first process to the restarted one through the environment.
struct Stack {
    quint16 apiPort = 0;
    quint16 gatewayPort = 0;
    quint16 swarmPort = 0;
    QString platformApiUrl;

    QUrl daemonApi() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(apiPort)); }

    ServiceOptions serviceOptions() const
    {
        ServiceOptions options;
        options.kubo.apiPort = apiPort;
        options.kubo.gatewayPort = gatewayPort;
        options.kubo.swarmPort = swarmPort;
        // The node hangs, rather than exits, when its API port is taken: wait less than a minute.
        if (onJsIpfs())
            options.kubo.readinessTimeout = std::chrono::seconds(30);
        options.apiBaseUrl = platformApiUrl;
        return options;
    }
};

QList<Pin> rowsOf(const QList<Pin> &rows, const QString &projectId)
{
    QList<Pin> out;
    const QString marker = QStringLiteral("/img/") + projectId + u'/';
    for (const Pin &pin : rows) {
        if (pin.assetUrl.contains(marker))
            out.append(pin);
    }
    return out;
}

QVariantMap cardOf(DashboardController *dashboard, const QString &projectId)
{
    // Read through the roles the sidebar binds to.
    const FandomCardsModel *cards = dashboard->fandomCards();
    const QHash<int, QByteArray> roles = cards->roleNames();
    for (int row = 0; row < cards->rowCount(); ++row) {
        const QModelIndex at = cards->index(row);
        if (at.data(FandomCardsModel::ProjectIdRole).toString() != projectId)
            continue;
        QVariantMap card;
        for (auto it = roles.begin(); it != roles.end(); ++it)
            card.insert(QString::fromLatin1(it.value()), at.data(it.key()));
        return card;
    }
    return {};
}

// Counts the mouse events the application sees: a keyboard-only session must have none.
class MouseWatch : public QObject {
public:
    MouseWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~MouseWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            ++count;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

bool inside(QQuickItem *item, const QString &ancestorName)
{
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->objectName() == ancestorName)
            return true;
    }
    return false;
}

// Presses Tab until the visible control named `name` (or any control inside it) has focus.
bool tabTo(QQuickWindow *window, const QString &name, int limit = 60)
{
    for (int i = 0; i <= limit; ++i) {
        QQuickItem *now = window->activeFocusItem();
        if (now && now->isVisible() && inside(now, name))
            return true;
        if (i < limit)
            QTest::keyClick(window, Qt::Key_Tab);
    }
    qWarning().noquote() << "Tab did not reach" << name << "; focus on"
                         << (window->activeFocusItem() ? window->activeFocusItem()->objectName() : QStringLiteral("nothing"));
    return false;
}

QString focusedAccessibleName(QQuickWindow *window)
{
    QQuickItem *item = window->activeFocusItem();
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

}  // namespace

class AppE2E : public QObject {
    Q_OBJECT

private:
    bool restarted() const { return qEnvironmentVariableIsSet(kChildVar); }

    // Signs in through the login screen unless a remembered sign-in already shows the dashboard.
    void signIn(RunningApp &run)
    {
        QVERIFY2(waitUntil([&] { return run.app() || !run.startupError().isEmpty(); }, 30000), "start-up did not finish");
        QVERIFY2(run.startupError().isEmpty(), qPrintable(run.startupError()));
        QVERIFY(waitUntil([&] { return run.app()->screen() != KolvexIpfsApp::Screen::Waiting; }, 20000));
        if (run.app()->screen() == KolvexIpfsApp::Screen::Dashboard)
            return;
        QVERIFY(waitUntil([&] { return run.has(QStringLiteral("emailField")); }));
        QVERIFY(run.clickItem(QStringLiteral("emailField")));
        typeText(run.window(), kEmail);
        QVERIFY(run.clickItem(QStringLiteral("passwordField")));
        typeText(run.window(), kPassword);
        if (!restarted())
            saveScreenshot(run.window(), QStringLiteral("app-login-filled"));
        QVERIFY(run.clickItem(QStringLiteral("signInButton")));
        QVERIFY2(waitUntil([&] { return run.app()->screen() == KolvexIpfsApp::Screen::Dashboard; }, 30000),
                 qPrintable(QStringLiteral("still on %1; login message: %2")
                                .arg(run.app()->screenName(),
                                     run.item(QStringLiteral("messageText"))
                                         ? run.item(QStringLiteral("messageText"))->property("text").toString()
                                         : QString())));
    }

    // The dashboard of the seeded collection with a ready daemon: every fandom loaded and enqueued.
    void waitForCollection(RunningApp &run)
    {
        QVERIFY(waitUntil(
            [&] { return run.dashboard() && run.dashboard()->view() == DashboardController::View::Dashboard; }, 30000));
        QVERIFY2(waitUntil([&] {
                     for (const QString &id : kFandoms) {
                         if (cardOf(run.dashboard(), id).value(QStringLiteral("total")).toInt() == 0)
                             return false;
                     }
                     return true;
                 }, 30000),
                 "the four seeded fandoms did not all show their assets");
        QVERIFY2(waitUntil([&] { return run.kubo()->status() == KuboService::KuboStatus::Ready; }, 60000),
                 qPrintable(run.kubo()->errorMessage()));
        setCardsAddUp(run);
    }

    // Each asset counts once in its set card, so a fandom's set cards add up to no more than
    // its hero total (a set's cover counts in neither).
    void setCardsAddUp(RunningApp &run)
    {
        DashboardController *dashboard = run.dashboard();
        const int selected = dashboard->selectedIndex();
        for (int p = 0; p < dashboard->projectCount(); ++p) {
            dashboard->selectFandom(p);
            if (dashboard->shownIndex() != p)
                continue;  // no prints there: another fandom is shown
            int sum = 0;
            const CollectionTreeModel *tree = dashboard->tree();
            for (int r = 0; r < tree->rowCount(); ++r) {
                const QModelIndex row = tree->index(r);
                if (row.data(CollectionTreeModel::KindRole).toInt() == int(CollectionTreeModel::Kind::Set))
                    sum += row.data(CollectionTreeModel::TotalCountRole).toInt();
            }
            QVERIFY2(sum > 0 && sum <= dashboard->hero()->total(),
                     qPrintable(QStringLiteral("fandom %1: set cards %2, hero %3").arg(p).arg(sum).arg(dashboard->hero()->total())));
        }
        dashboard->selectFandom(selected);
    }

    // The fandom's card is complete, every row of the fandom (set covers included) is pinned, and
    // the daemon holds each row's CID.
    void verifyFandomPinned(RunningApp &run, const QString &projectId)
    {
        const QList<Pin> rows = rowsOf(run.pinRows(), projectId);
        QVERIFY(!rows.isEmpty());
        const QVariantMap card = cardOf(run.dashboard(), projectId);
        QVERIFY(card.value(QStringLiteral("total")).toInt() > 0);
        QCOMPARE(card.value(QStringLiteral("pinned")), card.value(QStringLiteral("total")));
        const QSet<QString> pinned = pinnedCids(m_stack.daemonApi());
        for (const Pin &pin : rows) {
            QVERIFY2(pin.status == PinStatus::pinned, qPrintable(pin.assetUrl));
            // By value: a daemon may write the same CID in another multibase.
            QVERIFY2(std::any_of(pinned.begin(), pinned.end(), [&](const QString &c) { return sameCid(c, pin.cid); }),
                     qPrintable(pin.cid + QStringLiteral(" is not pinned in the daemon")));
        }
    }

    // Runs this executable again with only `testFunction`, on the same stack (its addresses go
    // through the environment, with `extra` on top); its output is printed when it fails. A new
    // process is a new app: the sign-in of an earlier session in this one is not carried over.
    bool runInNewProcess(const QString &testFunction, const QProcessEnvironment &extra = {})
    {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVar), QStringLiteral("1"));
        env.insert(QStringLiteral("KOLVEX_E2E_KUBO_PORTS"),
                   QStringLiteral("%1,%2,%3").arg(m_stack.apiPort).arg(m_stack.gatewayPort).arg(m_stack.swarmPort));
        env.insert(QStringLiteral("KOLVEX_E2E_PLATFORM_API"), m_stack.platformApiUrl);
        env.insert(extra);
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QCoreApplication::applicationFilePath(), {testFunction});
        if (!second.waitForStarted())
            return false;
        const bool finished = second.waitForFinished(240000);
        const QByteArray output = second.readAll();
        if (!finished)
            second.kill();
        const bool passed = finished && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0
                         && output.contains("PASS   : AppE2E::" + testFunction.toLatin1() + "()");
        if (!passed) {
            std::fputs("---- the new process:\n", stdout);
            std::fputs(output.constData(), stdout);
            std::fputs("---- end of the new process\n", stdout);
        }
        return passed;
    }

    QTemporaryDir m_home;
    QTemporaryDir m_bin;
    Stack m_stack;
    std::unique_ptr<NodePeer> m_platformApi;
    std::unique_ptr<PictureServer> m_cdn;
    // The daemon's ports, held for the restarted app too (it runs while this process waits).
    std::unique_ptr<AppPorts> m_ports;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;

private slots:
    void initTestCase()
    {
        // Before anything starts: a missing node ends the program (skipped) or fails it in CI.
        if (onJsIpfs()
            && !requireIndependentPeer(jsIpfsInstalled(), QStringLiteral("the js-ipfs node is not installed in "
                                                                         "tools/ipfs-node: run scripts/install-deps.sh")))
            return;
        QGuiApplication::setApplicationName(QStringLiteral("Kolvex IPFS"));
        initAppVersion();
        ui::loadFonts();
        if (restarted()) {
            const QStringList ports = qEnvironmentVariable("KOLVEX_E2E_KUBO_PORTS").split(u',');
            QCOMPARE(ports.size(), 3);
            m_stack = {ports[0].toUShort(), ports[1].toUShort(), ports[2].toUShort(),
                       qEnvironmentVariable("KOLVEX_E2E_PLATFORM_API")};
            return;
        }

        QVERIFY(m_home.isValid() && m_bin.isValid());
        const QString source = qEnvironmentVariable("KOLVEX_SOURCE_DIR");
        const QString firestoreHost = readFile(qEnvironmentVariable("KOLVEX_FIRESTORE_EMULATOR_STATE") + QStringLiteral("/host"));
        const QString authHost = readFile(qEnvironmentVariable("KOLVEX_AUTH_EMULATOR_FILE"));

        m_platformApi = std::make_unique<NodePeer>(QStringLiteral("platform_api/platform_api_peer.mjs"),
                                                   QStringList{QStringLiteral("--google-client-id"), config::deploymentSettings().googleOAuth.clientId});
        m_cdn = std::make_unique<PictureServer>();
        QVERIFY2(m_cdn->ready(), qPrintable(m_cdn->failure()));

        QProcess seed;
        seed.setProcessChannelMode(QProcess::MergedChannels);
        seed.start(QStringLiteral("python3"),
                   {source + QStringLiteral("/scripts/seed_demo.py"), QStringLiteral("--firestore"), firestoreHost,
                    QStringLiteral("--cdn"), m_cdn->url(), QStringLiteral("--pictures-dir"), m_cdn->root(),
                    QStringLiteral("--painter"), binPath(QStringLiteral("fake-cdn")), QStringLiteral("--owner"), kOwner,
                    QStringLiteral("--broken-image")});
        QVERIFY(seed.waitForFinished(120000));
        QVERIFY2(seed.exitStatus() == QProcess::NormalExit && seed.exitCode() == 0, seed.readAll().constData());

        // The app finds its daemon on PATH under the name a user's install has.
        if (onJsIpfs()) {
            QVERIFY2(QStandardPaths::findExecutable(QStringLiteral("kubo")).isEmpty(),
                     "a `kubo` on PATH would be found before the node");
            QVERIFY(QFile::link(jsIpfsCommand(), m_bin.filePath(QStringLiteral("ipfs"))));
        } else {
            QVERIFY(QFile::link(binPath(QStringLiteral("fake-kubo")), m_bin.filePath(QStringLiteral("kubo"))));
        }

        m_ports = std::make_unique<AppPorts>();
        QVERIFY(m_ports->ok());
        m_stack = {m_ports->at(0), m_ports->at(1), m_ports->at(2), m_platformApi->baseUrl()};
        QVERIFY(m_stack.apiPort != m_stack.gatewayPort);

        auto set = [this](const char *name, const QString &value) {
            m_env.push_back(std::make_unique<ScopedEnv>(name, value.toUtf8()));
        };
        set("HOME", m_home.path());
        set("PATH", m_bin.path() + u':' + qEnvironmentVariable("PATH"));
        set("FIRESTORE_EMULATOR_HOST", firestoreHost);
        set("FIREBASE_AUTH_EMULATOR_HOST", authHost);
        // No keychain: the sign-in is not remembered, and the user's own keyring is never touched.
        set("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=/nonexistent/kolvex-e2e-bus"));
        m_env.push_back(std::make_unique<ScopedEnv>("USERPROFILE", std::nullopt));
    }

    // A screen that reads a controller it no longer has (the app swapping screens) logs a
    // TypeError; none may appear.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError"))); }

    void signInPinAllAndRestart()
    {
        if (restarted())
            QSKIP("the first session runs in the first process");
        pid_t daemonPid = 0;
        {
            RunningApp run(m_stack.serviceOptions());
            signIn(run);
            waitForCollection(run);
            auto *dashboard = run.dashboard();

            // First run on this HOME: the help comes up once over the dashboard.
            QVERIFY(waitUntil([&] { return run.has(QStringLiteral("gotItButton")); }));
            QVERIFY(run.clickItem(QStringLiteral("gotItButton")));
            // Closed, and its closing transition over (until then the modal dimmer takes the clicks).
            QVERIFY(waitUntil([&] { return !run.has(QStringLiteral("gotItButton")); }));

            QCOMPARE(dashboard->shownProjectId(), kFandoms[0]);
            // The broken image is queued before the first press, so the first run meets it.
            QVERIFY(waitUntil([&] {
                const auto rows = rowsOf(run.pinRows(), kFandoms[1]);
                return std::any_of(rows.begin(), rows.end(), [](const Pin &p) { return p.assetUrl.endsWith(u"-missing.png"); });
            }));
            // Queued rows carry the documents' CIDs, which the seed took from the files the CDN serves.
            QHash<QString, QString> documentCids;
            for (const Pin &pin : rowsOf(run.pinRows(), kFandoms[0]))
                documentCids.insert(pin.pinKey(), pin.cid);
            QVERIFY(!documentCids.isEmpty());
            // A run goes on past an asset that fails and says so at its end; the next press pins it.
            QStringList runEnds;
            while (runEnds.isEmpty() || runEnds.last() != u"Pinned successfully.") {
                QVERIFY2(runEnds.size() < 2, qPrintable(runEnds.join(u'\n')));
                QVERIFY(waitUntil([&] { return dashboard->pinRun()->pinAllEnabled(); }));
                QVERIFY(run.clickItem(QStringLiteral("pinAllButton")));
                QVERIFY(dashboard->pinRun()->pinningAll());
                QVERIFY(waitUntil([&] { return !dashboard->pinRun()->pinningAll(); }, 120000));
                runEnds << dashboard->toaster()->message();
            }
            QCOMPARE(runEnds.size(), 2);
            QVERIFY2(runEnds.first().startsWith(u"Pin failed: ") && runEnds.first().contains(u"404"),
                     qPrintable(runEnds.first()));
            QVERIFY(waitUntil([&] {
                auto *percent = run.item(QStringLiteral("percentText"));
                return percent && percent->property("text").toString() == u"100.0% replicated";
            }));
            verifyFandomPinned(run, kFandoms[0]);
            QVERIFY(!QTest::currentTestFailed());
            // The daemon's CID for the bytes it downloaded is the one the document named.
            for (const Pin &pin : rowsOf(run.pinRows(), kFandoms[0])) {
                const auto seeded = documentCids.constFind(pin.pinKey());
                if (seeded != documentCids.constEnd())
                    QVERIFY2(sameCid(pin.cid, *seeded), qPrintable(pin.assetUrl + u' ' + pin.cid + u' ' + *seeded));
            }
            saveScreenshot(run.window(), QStringLiteral("app-dashboard-collapsed"));
            daemonPid = pid_t(listeningPid(m_stack.apiPort));

            // One set opened down to its assets.
            for (const char *chevron : {"setChevron", "itemChevron", "variantChevron"}) {
                const int before = int(visibleItems(run.window(), QStringLiteral("assetFileName")).size())
                                 + int(visibleItems(run.window(), QStringLiteral("variantTitle")).size())
                                 + int(visibleItems(run.window(), QStringLiteral("itemTitle")).size());
                QVERIFY2(run.clickItem(QString::fromLatin1(chevron)), chevron);
                QVERIFY2(waitUntil([&] {
                             return int(visibleItems(run.window(), QStringLiteral("assetFileName")).size())
                                      + int(visibleItems(run.window(), QStringLiteral("variantTitle")).size())
                                      + int(visibleItems(run.window(), QStringLiteral("itemTitle")).size())
                                  > before;
                         }),
                         chevron);
            }
            QVERIFY(waitUntil([&] { return run.has(QStringLiteral("cidText")); }));
            // The thumbnails come from the CDN: every shown one loaded (or failed) first.
            QVERIFY(waitUntil([&] {
                const auto thumbnails = visibleItems(run.window(), QStringLiteral("assetThumbnail"));
                return !thumbnails.isEmpty() && std::all_of(thumbnails.begin(), thumbnails.end(), [](QQuickItem *t) {
                    const auto *image = t->findChild<QQuickItem *>(QStringLiteral("thumbnailImage"));
                    return image && image->property("status").toInt() != 2;  // not Image.Loading
                });
            }));
            saveScreenshot(run.window(), QStringLiteral("app-dashboard-expanded"));

            // The fandom with the broken image: everything else pinned, one failure in the banner.
            QVERIFY(run.clickItem(QStringLiteral("fandomCard1")));
            QVERIFY(waitUntil([&] { return dashboard->shownProjectId() == kFandoms[1]; }));
            QVERIFY(waitUntil([&] { return run.has(QStringLiteral("failedPinsBanner")); }));
            QCOMPARE(dashboard->hero()->errors(), 1);
            QCOMPARE(dashboard->hero()->pinned(), dashboard->hero()->total() - 1);
            const auto broken = rowsOf(run.pinRows(), kFandoms[1]);
            const auto failed = std::count_if(broken.begin(), broken.end(), [](const Pin &p) {
                return p.status == PinStatus::error && p.errorMessage.value_or(QString()).contains(u"404");
            });
            QCOMPARE(failed, 1);
            saveScreenshot(run.window(), QStringLiteral("app-dashboard-failed-pins"));
        }

        // Closing the app stopped the daemon it had launched.
        QVERIFY(daemonPid > 0);
        QVERIFY2(waitUntil([&] { return ::kill(daemonPid, 0) != 0; }, 10000), "the daemon outlived the app");
        QVERIFY(pinnedCids(m_stack.daemonApi()).isEmpty());

        QVERIFY2(runInNewProcess(QStringLiteral("restartedAppKeepsPins")), "the restarted app failed; its output is above");
    }

    void restartedAppKeepsPins()
    {
        if (!restarted())
            QSKIP("runs in the restarted process that signInPinAllAndRestart starts");
        RunningApp run(m_stack.serviceOptions());
        signIn(run);
        waitForCollection(run);
        auto *dashboard = run.dashboard();

        // The table kept every outcome: no Pin All, and the first fandom reads complete.
        QCOMPARE(dashboard->shownProjectId(), kFandoms[0]);
        QVERIFY(waitUntil([&] {
            auto *percent = run.item(QStringLiteral("percentText"));
            return percent && percent->property("text").toString() == u"100.0% replicated";
        }));
        QVERIFY(!dashboard->pinRun()->pinningAll());
        QVERIFY(!run.has(QStringLiteral("gotItButton")));
        verifyFandomPinned(run, kFandoms[0]);
        QVERIFY(!QTest::currentTestFailed());
        // Start-up queues the failed image again (only pinned rows are left as they are); the rest
        // of its fandom stays pinned.
        const QList<Pin> second = rowsOf(run.pinRows(), kFandoms[1]);
        const auto notPinned = std::count_if(second.begin(), second.end(), [](const Pin &p) {
            return p.status != PinStatus::pinned;
        });
        QCOMPARE(notPinned, 1);

        // The daemon dies under the app: it reads as stopped, with its exit code kept.
        const pid_t daemonPid = pid_t(listeningPid(m_stack.apiPort));
        QVERIFY(daemonPid > 0);
        QCOMPARE(::kill(daemonPid, SIGKILL), 0);
        QVERIFY(waitUntil([&] { return run.kubo()->status() == KuboService::KuboStatus::Idle; }));
        QVERIFY(run.kubo()->hasExitCode());
        QCOMPARE(run.kubo()->lastExitCodeValue(), -SIGKILL);
        QVERIFY(waitUntil([&] { return !dashboard->pinRun()->pinAllEnabled(); }));

        // Another program takes the API port before the user starts the daemon again: the start
        // fails, and the error banner says so.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress(QStringLiteral("127.0.0.1")), m_stack.apiPort));
        QVERIFY(run.clickItem(QStringLiteral("daemonActionButton")));
        QVERIFY2(waitUntil([&] { return run.kubo()->status() == KuboService::KuboStatus::Error; }, 45000),
                 qPrintable(run.kubo()->errorMessage()));
        // One expectation per daemon kind. Kubo (and fake-kubo, whose repository lock went with the
        // killed process) exit with code 1 on the taken API port. The js-ipfs node's lock file
        // outlives a killed daemon: it refuses the repository while that lock is still fresh, or
        // else waits without its API port.
        const QString error = run.kubo()->errorMessage();
        if (onJsIpfs())
            QVERIFY2(error.contains(u"repo.lock") || error.contains(u"daemon did not become ready within 30 seconds"),
                     qPrintable(error));
        else
            QVERIFY2(error.startsWith(u"daemon exited before becoming ready (code 1)\n")
                         && error.contains(QStringLiteral("Error: serveHTTPApi: manet.Listen(/ip4/127.0.0.1/tcp/%1) failed: "
                                                          "listen tcp4 127.0.0.1:%1: bind: address already in use")
                                               .arg(m_stack.apiPort)),
                     qPrintable(error));
        QVERIFY(waitUntil([&] { return run.has(QStringLiteral("daemonErrorBanner")); }));
        QVERIFY(!dashboard->pinRun()->pinAllEnabled());
        saveScreenshot(run.window(), QStringLiteral("app-dashboard-daemon-error"));
    }
    // The first session again on a fresh HOME, with the keyboard alone: Tab to the email field,
    // type, Tab, type, Enter; Escape closes the help; Tab to Pin All and Enter until the run ends
    // well (a question, if the collection is large enough to ask one, is answered with Enter);
    // then down the tree with the arrow keys to a pinned asset, and Delete unpins it. No mouse
    // event reaches the application.
    void keyboardOnlySession()
    {
        if (!restarted()) {
            // A new process on a new HOME: a collector on this computer for the first time.
            QTemporaryDir home;
            QProcessEnvironment extra;
            extra.insert(QStringLiteral("HOME"), home.path());
            extra.insert(QStringLiteral("KOLVEX_E2E_KEYBOARD"), QStringLiteral("1"));
            QVERIFY2(runInNewProcess(QStringLiteral("keyboardOnlySession"), extra),
                     "the keyboard-only session failed; its output is above");
            return;
        }
        if (!qEnvironmentVariableIsSet("KOLVEX_E2E_KEYBOARD"))
            QSKIP("runs in its own process");
        MouseWatch mouse;
        QAccessible::setActive(true);  // the names the session reads are a screen reader's
        RunningApp run(m_stack.serviceOptions());
        QQuickWindow *window = run.window();
        QVERIFY2(waitUntil([&] { return run.app() || !run.startupError().isEmpty(); }, 30000), "start-up did not finish");
        QVERIFY2(run.startupError().isEmpty(), qPrintable(run.startupError()));
        QVERIFY(waitUntil([&] { return run.has(QStringLiteral("emailField")); }, 20000));
        settle(window);

        QVERIFY(tabTo(window, QStringLiteral("emailField"), 3));
        typeText(window, kEmail);
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(inside(window->activeFocusItem(), QStringLiteral("passwordField")));
        typeText(window, kPassword);
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return run.app()->screen() == KolvexIpfsApp::Screen::Dashboard; }, 30000),
                 qPrintable(run.app()->screenName()));
        waitForCollection(run);
        auto *dashboard = run.dashboard();

        // The first-run help takes focus; Escape closes it.
        QVERIFY(waitUntil([&] { return run.has(QStringLiteral("gotItButton")); }));
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !run.has(QStringLiteral("gotItButton")); }));

        QStringList runEnds;
        while (runEnds.isEmpty() || runEnds.last() != u"Pinned successfully.") {
            QVERIFY2(runEnds.size() < 2, qPrintable(runEnds.join(u'\n')));
            QVERIFY(waitUntil([&] { return dashboard->pinRun()->pinAllEnabled(); }));
            QVERIFY(tabTo(window, QStringLiteral("pinAllButton")));
            QCOMPARE(focusedAccessibleName(window), QStringLiteral("Pin All"));
            QTest::keyClick(window, Qt::Key_Return);
            QVERIFY(dashboard->pinRun()->pinningAll());
            QObject *question = findObject(window->contentItem(), QStringLiteral("confirmDialog"));
            if (question && waitUntil([&] { return question->property("opened").toBool(); }, 1000))
                QTest::keyClick(window, Qt::Key_Return);
            QVERIFY(waitUntil([&] { return !dashboard->pinRun()->pinningAll(); }, 120000));
            runEnds << dashboard->toaster()->message();
        }
        verifyFandomPinned(run, kFandoms[0]);
        QVERIFY(!QTest::currentTestFailed());

        // Into the tree, and down it: Right opens a row, Down goes to the next, until an asset.
        QVERIFY(tabTo(window, QStringLiteral("collectionTree")));
        QString row = focusedAccessibleName(window);
        for (int i = 0; i < 20 && !row.startsWith(u"Asset "); ++i) {
            QTest::keyClick(window, Qt::Key_Right);
            QTest::keyClick(window, Qt::Key_Down);
            settle(window);
            row = focusedAccessibleName(window);
        }
        QVERIFY2(row.startsWith(u"Asset ") && row.endsWith(u", pinned"), qPrintable(row));
        saveScreenshot(window, QStringLiteral("app-keyboard-asset-row"));
        // The row is the Tab stop; Delete unpins it.
        const QSet<QString> pinnedBefore = pinnedCids(m_stack.daemonApi());
        QTest::keyClick(window, Qt::Key_Delete);
        QVERIFY(waitUntil([&] { return dashboard->toaster()->message() == u"Unpinned."; }, 30000));
        const QList<Pin> rows = rowsOf(run.pinRows(), kFandoms[0]);
        const auto unpinned = std::count_if(rows.begin(), rows.end(), [](const Pin &p) { return p.status != PinStatus::pinned; });
        QCOMPARE(unpinned, 1);
        QCOMPARE(pinnedCids(m_stack.daemonApi()).size(), pinnedBefore.size() - 1);
        QCOMPARE(mouse.count, 0);
    }
};

QTEST_MAIN(AppE2E)
#include "tst_app_e2e.moc"
