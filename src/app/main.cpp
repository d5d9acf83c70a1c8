// The Linux host: one main window (minimum 780 x 560) that quits the app when closed, and the
// start-up wiring. A failed start-up shows the error screen and nothing else starts.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTask>

#include <cstdio>
#include <memory>

#include "config/app_version.h"
#include "startup/startup.h"
#include "util/app_error.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)

namespace {

QCoro::Task<> start(QObject *window, std::shared_ptr<kolvex::AppServices> services)
{
    try {
        *services = co_await kolvex::initServices();
        window->setProperty("started", true);
    } catch (...) {
        const QString report = kolvex::failureReport(std::current_exception());
        std::printf("[Startup] failed: %s\n", qPrintable(kolvex::errorText(std::current_exception())));
        std::fflush(stdout);
        window->setProperty("errorReport", report);
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kolvex IPFS"));
    QGuiApplication::setApplicationVersion(QStringLiteral(KOLVEX_VERSION));
    kolvex::initAppVersion();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kolvex/Ui/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    QObject *window = engine.rootObjects().constFirst();

    auto services = std::make_shared<kolvex::AppServices>();
    start(window, services);
    return app.exec();
}
