// The Linux host: one main window (minimum 780 x 560) that quits the app when closed, and the
// start-up wiring. A failed start-up shows the error screen and nothing else starts.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include "config/app_version.h"
#include "fonts.h"
#include "startup/kolvex_ipfs_app.h"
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
    kolvex::quitOnTerminationSignals();
    kolvex::ui::loadFonts();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kolvex/App/AppWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    kolvex::startAppRoot(engine.rootObjects().constFirst());
    return app.exec();
}
