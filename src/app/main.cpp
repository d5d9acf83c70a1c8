// The Linux host: one main window (minimum 780 x 560) that quits the app when closed, and the
// start-up wiring. A failed start-up shows the error screen and nothing else starts. One app runs
// per user and HOME: a second launch hands its arguments to the first, which comes to the front.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

#include "config/app_paths.h"
#include "config/app_version.h"
#include "fonts.h"
#include "startup/kolvex_ipfs_app.h"
#include "startup/single_instance.h"
#include "util/quit_on_signals.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_AppPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kolvex IPFS"));
    QGuiApplication::setApplicationVersion(QStringLiteral(KOLVEX_VERSION));
    kolvex::initAppVersion();

    kolvex::SingleInstance instance(kolvex::appDir());
    switch (instance.claim(app.arguments())) {
    case kolvex::SingleInstance::Role::primary:
        break;
    case kolvex::SingleInstance::Role::secondary:
        std::printf("[Instance] handed over to the running instance\n");
        return 0;
    case kolvex::SingleInstance::Role::unguarded:
        // The start-up reports the unusable directory on its error screen.
        std::printf("[Instance] running without the one-instance guard: %s\n", qPrintable(instance.errorText()));
        break;
    case kolvex::SingleInstance::Role::unreachable:
        std::fprintf(stderr, "[Instance] %s\n", qPrintable(instance.errorText()));
        return 1;
    }
    std::fflush(stdout);

    kolvex::quitOnTerminationSignals();
    kolvex::ui::loadFonts();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    QObject::connect(&instance, &kolvex::SingleInstance::activationRequested, &engine, [&engine] {
        auto *window = qobject_cast<QWindow *>(engine.rootObjects().value(0));
        if (!window)
            return;
        std::printf("[Instance] a second launch raised the window\n");
        std::fflush(stdout);
        if (window->windowStates() & Qt::WindowMinimized)
            window->showNormal();
        else
            window->show();
        window->raise();
        window->requestActivate();
    });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kolvex/App/AppWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    kolvex::startAppRoot(engine.rootObjects().constFirst());
    return app.exec();
}
