// The desktop toggles: both off until turned on, remembered across runs, launch at login as an
// autostart entry that follows the running program, the tray refused where there is none (as
// offscreen), and with a tray the window hiding on close instead of quitting. Also Ctrl+Q.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "desktop/autostart_entry.h"
#include "desktop/desktop_settings.h"
#include "desktop/tray_tooltip.h"
#include "firebase/firebase_app.h"
#include "startup/kolvex_ipfs_app.h"
#include "desktop_integration.h"
#include "fonts.h"
#include "translations.h"
#include "test_support.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_PreferencesPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_AppPlugin)

using namespace kolvex;
using namespace kolvex::test;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

DesktopIntegration::Options options(const QString &program, std::optional<bool> tray)
{
    return {program, tray};
}

// The main window as the host loads it, with the desktop integration handed in.
struct Window {
    explicit Window(DesktopIntegration *desktop)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.setInitialProperties({{QStringLiteral("desktop"), QVariant::fromValue<QObject *>(desktop)},
                                     {QStringLiteral("startup"), QVariant::fromValue<QObject *>(&startup)}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kolvex/App/AppWindow.qml")));
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    }
    AppStartup startup;  // declared first: it outlives the engine, as in the host
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

}  // namespace

class TestDesktopIntegration : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        kolvex::ui::loadFonts();
        // As the app does: English plural forms ("1 peer") come from the English catalog.
        kolvex::ui::installTranslators(QLocale(QLocale::English));
        // Offscreen there is no tray host: the real answer, which the "no tray" case relies on.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    }

    void init() { QGuiApplication::setQuitOnLastWindowClosed(true); }

    void togglesStartOff()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        DesktopIntegration desktop(options(QStringLiteral("/usr/bin/kolvex-ipfs"), true));
        QVERIFY(!desktop.launchAtLogin());
        QVERIFY(!desktop.keepInTray());
        QVERIFY(!desktop.trayIcon());
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        QVERIFY(!QFile::exists(autostartEntryPath()));
        QVERIFY(!QFile::exists(DesktopSettings::filePath()));
    }

    void launchAtLoginIsRememberedAndFollowsTheProgram()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        {
            DesktopIntegration desktop(options(QStringLiteral("/opt/kolvex/kolvex-ipfs"), false));
            QSignalSpy changed(&desktop, &DesktopIntegration::changed);
            desktop.setLaunchAtLogin(true);
            QVERIFY(desktop.launchAtLogin());
            QCOMPARE(changed.count(), 1);
            QVERIFY(readAll(autostartEntryPath()).contains("\nExec=/opt/kolvex/kolvex-ipfs\n"));
            QVERIFY(DesktopSettings::filePath().startsWith(home.file(QStringLiteral(".config/Kolvex/"))));
            QVERIFY(DesktopSettings().launchAtLogin());
        }
        {
            // The next run (from another place) finds it on and points the entry at itself.
            DesktopIntegration desktop(options(QStringLiteral("/usr/bin/kolvex-ipfs"), false));
            QVERIFY(desktop.launchAtLogin());
            QVERIFY(readAll(autostartEntryPath()).contains("\nExec=/usr/bin/kolvex-ipfs\n"));
            desktop.setLaunchAtLogin(false);
            QVERIFY(!desktop.launchAtLogin());
            QVERIFY(!QFile::exists(autostartEntryPath()));
        }
        DesktopIntegration desktop(options(QStringLiteral("/usr/bin/kolvex-ipfs"), false));
        QVERIFY(!desktop.launchAtLogin());
        QVERIFY(!QFile::exists(autostartEntryPath()));
    }

    void launchAtLoginThatCannotBeWrittenStaysOff()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        QFile blocker(home.file(QStringLiteral(".config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        DesktopIntegration desktop(options(QStringLiteral("/usr/bin/kolvex-ipfs"), false));
        QSignalSpy changed(&desktop, &DesktopIntegration::changed);
        desktop.setLaunchAtLogin(true);
        QVERIFY(!desktop.launchAtLogin());
        QVERIFY(!desktop.lastError().isEmpty());
        // The menu re-reads the state after the click, so it must hear about the refusal too.
        QCOMPARE(changed.count(), 1);
    }

    void noTrayKeepsTheToggleOff()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        {
            DesktopIntegration desktop(options(QStringLiteral("/usr/bin/kolvex-ipfs"), std::nullopt));
            QVERIFY(!desktop.trayAvailable());
            QSignalSpy changed(&desktop, &DesktopIntegration::changed);
            desktop.setKeepInTray(true);
            QVERIFY(!desktop.keepInTray());
            QVERIFY(!desktop.trayIcon());
            QVERIFY(desktop.lastError().contains(QStringLiteral("tray")));
            QCOMPARE(changed.count(), 1);
            QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        }
        QVERIFY(!DesktopSettings().keepInTray());
        // Turned on where a tray was, then started where there is none: off, and closing quits.
        DesktopSettings().setKeepInTray(true);
        DesktopIntegration desktop(options(QStringLiteral("/usr/bin/kolvex-ipfs"), std::nullopt));
        QVERIFY(!desktop.keepInTray());
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        Window w(&desktop);
        QVERIFY(w.window);
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        QVERIFY(w.window->close());
        QVERIFY(!w.window->isVisible());
    }

    void trayHidesTheWindowOnClose()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        {
            DesktopIntegration desktop(options(QStringLiteral("/usr/bin/kolvex-ipfs"), true));
            desktop.setKeepInTray(true);
            QVERIFY(desktop.keepInTray());
        }
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());  // the tray went with its owner
        // Remembered: the next run starts with the tray.
        DesktopIntegration desktop(options(QStringLiteral("/usr/bin/kolvex-ipfs"), true));
        QVERIFY(desktop.keepInTray());
        QVERIFY(desktop.trayIcon());
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
        QCOMPARE(desktop.trayIcon()->toolTip(), QStringLiteral("Kolvex IPFS\nIPFS daemon idle"));
        QVERIFY(!desktop.trayIcon()->icon().isNull());
        QStringList actions;
        for (QAction *action : desktop.trayMenu()->actions())
            actions.append(action->text());
        QCOMPARE(actions, (QStringList{QStringLiteral("Show"), QStringLiteral("Quit")}));

        Window w(&desktop);
        QVERIFY(w.window);
        desktop.attachWindow(w.window);
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        // Closing is refused and the window hides; the app goes on.
        QVERIFY(!w.window->close());
        QVERIFY(!w.window->isVisible());
        desktop.trayMenu()->actions().at(0)->trigger();  // Show
        QVERIFY(QTest::qWaitForWindowExposed(w.window));

        // Turned off while hidden: the window comes back (nothing else could show it) and closing
        // closes again.
        QVERIFY(!w.window->close());
        desktop.setKeepInTray(false);
        QVERIFY(!desktop.trayIcon());
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        QVERIFY(w.window->isVisible());
        QVERIFY(!DesktopSettings().keepInTray());
        QVERIFY(w.window->close());
    }

    // The tray follows the real app root that start-up hands the window: here its daemon, which
    // fails to start as there is no Kubo for it to find.
    void trayFollowsTheDaemon()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv path("PATH", QByteArray("/usr/bin:/bin"));
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", (QStringLiteral("unix:path=") + home.file(QStringLiteral("no-bus"))).toUtf8());
        FirebaseApp::resetAllForTesting();
        DesktopIntegration desktop(options(QStringLiteral("/usr/bin/kolvex-ipfs"), true));
        desktop.setKeepInTray(true);
        Window w(&desktop);
        QVERIFY(w.window);
        desktop.attachWindow(w.window);
        desktop.followStartup(&w.startup);
        ServiceOptions services;
        AppPorts ports;
        QVERIFY(ports.ok());
        services.kubo.apiPort = ports.at(0);
        services.kubo.gatewayPort = ports.at(1);
        services.kubo.swarmPort = ports.at(2);
        services.kubo.bundleDir = home.path();
        startAppRoot(&w.startup, services);
        QCOMPARE(desktop.trayIcon()->toolTip(), QStringLiteral("Kolvex IPFS\nIPFS daemon idle"));
        QVERIFY2(waitUntil([&] { return desktop.trayIcon()->toolTip() == QStringLiteral("Kolvex IPFS\nIPFS daemon unreachable"); }, 30000),
                 qPrintable(desktop.trayIcon()->toolTip()));
        desktop.setKeepInTray(false);
    }

    void ctrlQQuits()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        DesktopIntegration desktop(options(QStringLiteral("/usr/bin/kolvex-ipfs"), true));
        desktop.setKeepInTray(true);  // even when kept in the tray, Ctrl+Q ends the app
        Window w(&desktop);
        QVERIFY(w.window);
        w.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w.window));
        QSignalSpy quit(&w.engine, &QQmlEngine::quit);
        QTest::keyClick(w.window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quit.count(), 1);
        desktop.setKeepInTray(false);
    }

    void trayToolTip_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("peers");
        QTest::addColumn<bool>("pinning");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("idle") << "idle" << 0 << false << 0 << 0 << "Kolvex IPFS\nIPFS daemon idle";
        QTest::newRow("starting") << "starting" << 0 << false << 0 << 0 << "Kolvex IPFS\nIPFS daemon starting…";
        QTest::newRow("ready, one peer") << "ready" << 1 << false << 0 << 0 << "Kolvex IPFS\nIPFS daemon ready · 1 peer";
        QTest::newRow("ready, pinning") << "ready" << 12 << true << 3 << 40
                                        << "Kolvex IPFS\nIPFS daemon ready · 12 peers\nPinning 3 of 40";
        QTest::newRow("pinning, total unknown") << "ready" << 0 << true << 0 << 0
                                                << "Kolvex IPFS\nIPFS daemon ready · 0 peers\nPinning…";
        QTest::newRow("error") << "error" << 0 << false << 0 << 0 << "Kolvex IPFS\nIPFS daemon unreachable";
    }

    void trayToolTip()
    {
        QFETCH(QString, status);
        QFETCH(int, peers);
        QFETCH(bool, pinning);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(kolvex::trayToolTip({status, peers, pinning, done, total}), text);
    }
};

QTEST_MAIN(TestDesktopIntegration)
#include "tst_desktop_integration.moc"
