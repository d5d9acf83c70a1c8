// The Linux host: one main window (minimum 780 x 560) that quits the app when closed (or hides in
// the tray when the user keeps it there), the command line, and the start-up wiring. A failed
// start-up shows the error screen and nothing else starts. One app runs per user and HOME: a
// second launch hands its arguments to the first, which comes to the front.
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

#include "util/free_memory.h"
#include "config/app_paths.h"
#include "config/app_version.h"
#include "desktop/command_line.h"
#include "desktop_integration.h"
#include "fonts.h"
#include "screen_log.h"
#include "startup/kolvex_ipfs_app.h"
#include "startup/single_instance.h"
#include "translations.h"
#include "util/logging.h"
#include "util/quit_on_signals.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_PreferencesPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_AppPlugin)

int main(int argc, char *argv[])
{
    kolvex::limitAllocatorArenas();
    // Before the application object: --version and --help need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const kolvex::CommandLineRequest request = kolvex::parseCommandLine(arguments);
    if (!request.run) {
        std::fputs(request.out.toLocal8Bit().constData(), stdout);
        std::fputs(request.err.toLocal8Bit().constData(), stderr);
        return request.exitCode;
    }

    // "[Tag] message" lines from here on, also for what the application object logs.
    kolvex::installLogHandler();
    // QApplication rather than QGuiApplication: the tray icon is a Qt Widgets class.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kolvex"));
    QApplication::setApplicationName(QStringLiteral("Kolvex IPFS"));
    QApplication::setApplicationVersion(QStringLiteral(KOLVEX_VERSION));
    // Ties the window to the installed desktop entry (its icon on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.kolvex.KolvexIpfs"));
    QApplication::setWindowIcon(kolvex::appIcon());
    kolvex::initAppVersion();
    // The system locale's catalogs (or the pseudo-locale), before any text is made or QML loaded.
    kolvex::ui::installTranslators();

    kolvex::SingleInstance instance(kolvex::appDir());
    switch (instance.claim(app.arguments())) {
    case kolvex::SingleInstance::Role::primary:
        break;
    case kolvex::SingleInstance::Role::secondary:
        qCInfo(lcInstance) << "handed over to the running instance";
        return 0;
    case kolvex::SingleInstance::Role::unguarded:
        // The start-up reports the unusable directory on its error screen.
        qCInfo(lcInstance).noquote()
            << QStringLiteral("running without the one-instance guard: %1").arg(instance.errorText());
        break;
    case kolvex::SingleInstance::Role::unreachable:
        qCWarning(lcInstance).noquote() << instance.errorText();
        return 1;
    }

    kolvex::quitOnTerminationSignals();
    kolvex::ui::loadFonts();

    kolvex::DesktopIntegration desktop({QCoreApplication::applicationFilePath(), std::nullopt});
    // Outlives the engine: it owns the app root that the window's screens draw.
    kolvex::AppStartup startup;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("desktop"), QVariant::fromValue<QObject *>(&desktop)},
                                 {QStringLiteral("startup"), QVariant::fromValue<QObject *>(&startup)}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kolvex/App/AppWindow.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr
                                                  : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    // A second launch brings this window to the front, also out of the tray.
    QObject::connect(&instance, &kolvex::SingleInstance::activationRequested, window, [window] {
        qCInfo(lcInstance) << "a second launch raised the window";
        if (window->windowStates() & Qt::WindowMinimized)
            window->showNormal();
        else
            window->show();
        window->raise();
        window->requestActivate();
    });
    new kolvex::ScreenLog(window, &startup);
    desktop.attachWindow(window);
    desktop.followStartup(&startup);
    kolvex::startAppRoot(&startup);
    return app.exec();
}
