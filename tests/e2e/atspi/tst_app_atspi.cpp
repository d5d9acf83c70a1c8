// The real app as a screen reader meets it. run_under_atspi.sh runs this program under Xvfb in a
// private D-Bus session with Qt's AT-SPI bridge on; the app runs here against the local stack (the
// Firestore and Auth emulators, the platform API peer, nginx with the seeded pictures, fake-kubo
// on free ports), and atspi_check.py, a separate process on Debian's pyatspi, reads the window
// over the accessibility bus and drives it with keys sent by xdotool: the login screen (and the
// sign-in itself), then the dashboard. This process keeps its event loop turning meanwhile, so
// the app answers the bus and the keys.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "../app/app_session.h"
#include "config/app_version.h"
#include "config/deployment_settings.h"
#include "dashboard/dashboard_controller.h"
#include "fonts.h"
#include "startup/kolvex_ipfs_app.h"
#include "test_support.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_AppPlugin)

using namespace kolvex;
using namespace kolvex::test;

namespace {

const QString kEmail = QStringLiteral("demo@kolvex.test");
const QString kPassword = QStringLiteral("kolvex-demo");

}  // namespace

class AppAtSpi : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QTemporaryDir m_bin;
    std::unique_ptr<NodePeer> m_platformApi;
    std::unique_ptr<PictureServer> m_cdn;
    std::unique_ptr<AppPorts> m_ports;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;

    // Runs atspi_check.py for `screen` while this event loop keeps turning; its output goes to
    // the log.
    bool runCheck(const QStringList &args)
    {
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        const QString script = qEnvironmentVariable("KOLVEX_SOURCE_DIR") + QStringLiteral("/tests/e2e/atspi/atspi_check.py");
        check.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{script} + args + QStringList{QStringLiteral("--pid"), QString::number(QCoreApplication::applicationPid())});
        if (!check.waitForStarted())
            return false;
        const bool finished = waitUntil([&] { return check.state() == QProcess::NotRunning; }, 150000);
        if (!finished)
            check.kill();
        check.waitForFinished(2000);
        std::fputs(check.readAll().constData(), stdout);
        std::fflush(stdout);
        return finished && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("QT_QPA_PLATFORM") == u"xcb", "run through run_under_atspi.sh");
        QGuiApplication::setApplicationName(QStringLiteral("Kolvex IPFS"));
        initAppVersion();
        ui::loadFonts();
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
                    QStringLiteral("--painter"), binPath(QStringLiteral("fake-cdn")), QStringLiteral("--owner"),
                    QStringLiteral("demo-collector")});
        QVERIFY(seed.waitForFinished(120000));
        QVERIFY2(seed.exitStatus() == QProcess::NormalExit && seed.exitCode() == 0, seed.readAll().constData());
        QVERIFY(QFile::link(binPath(QStringLiteral("fake-kubo")), m_bin.filePath(QStringLiteral("kubo"))));
        m_ports = std::make_unique<AppPorts>();
        QVERIFY(m_ports->ok());

        auto set = [this](const char *name, const QString &value) {
            m_env.push_back(std::make_unique<ScopedEnv>(name, value.toUtf8()));
        };
        set("HOME", m_home.path());
        set("PATH", m_bin.path() + u':' + qEnvironmentVariable("PATH"));
        set("FIRESTORE_EMULATOR_HOST", firestoreHost);
        set("FIREBASE_AUTH_EMULATOR_HOST", authHost);
        m_env.push_back(std::make_unique<ScopedEnv>("USERPROFILE", std::nullopt));
    }

    // The login screen read and used over AT-SPI: the checker lists it, walks it with Tab and signs
    // in with the keyboard; the dashboard that follows is read the same way.
    void loginAndDashboardOverAtSpi()
    {
        ServiceOptions options;
        options.kubo.apiPort = m_ports->at(0);
        options.kubo.gatewayPort = m_ports->at(1);
        options.kubo.swarmPort = m_ports->at(2);
        options.apiBaseUrl = m_platformApi->baseUrl();
        RunningApp run(options);
        QVERIFY2(waitUntil([&] { return run.app() || !run.startupError().isEmpty(); }, 30000), "start-up did not finish");
        QVERIFY2(run.startupError().isEmpty(), qPrintable(run.startupError()));
        QVERIFY(waitUntil([&] { return run.has(QStringLiteral("emailField")); }, 20000));
        run.window()->requestActivate();

        QVERIFY2(runCheck({QStringLiteral("login"), QStringLiteral("--email"), kEmail, QStringLiteral("--password"), kPassword}),
                 "the login screen over AT-SPI: see the checker's output above");
        QVERIFY2(waitUntil([&] { return run.app()->screen() == KolvexIpfsApp::Screen::Dashboard; }, 30000),
                 qPrintable(QStringLiteral("the keyboard sign-in did not reach the dashboard: %1").arg(run.app()->screenName())));
        QVERIFY(waitUntil([&] {
            return run.dashboard() && run.dashboard()->view() == DashboardController::View::Dashboard;
        }, 30000));
        // The first-run help closes with Escape (sent here: the checker reads the dashboard).
        QVERIFY(waitUntil([&] { return run.has(QStringLiteral("gotItButton")); }));
        QTest::keyClick(run.window(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !run.has(QStringLiteral("gotItButton")); }));
        QVERIFY2(runCheck({QStringLiteral("dashboard")}), "the dashboard over AT-SPI: see the checker's output above");
    }
};

QTEST_MAIN(AppAtSpi)
#include "tst_app_atspi.moc"
