// kolvex-core-host: the app's pinning core without a window, built as start-up builds it: the app
// database under $HOME, the daemon supervisor (which finds `kubo`/`ipfs` on PATH, initialises,
// configures and launches it) and the pin service, on the ports given. Tests kill it to see what a
// crashed app leaves behind.
//
//   kolvex-core-host --api-port N --gateway-port N --swarm-port N [--asset URL]... [--pin-all]
//
// Prints "[Host] daemon ready" (or "[Host] daemon <status>: <error>" and exits 1), queues every
// --asset as the collection's enqueue does, and with --pin-all runs Pin All, printing
// "[Host] pinned <completed>/<total>" per asset and "[Host] pin all finished" at its end. Then it
// runs until SIGTERM or SIGINT, which quit it the way they quit the app (stopping the daemon).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

#include <cstdio>
#include <memory>

#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "config/app_version.h"
#include "ipfs/kubo_service.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "util/app_error.h"
#include "util/logging.h"
#include "util/quit_on_signals.h"

using namespace kolvex;

namespace {

void say(const QString &line)
{
    std::printf("[Host] %s\n", qPrintable(line));
    std::fflush(stdout);
}

// One owned item in one set whose variants carry the assets, each variant its own row.
void queueAssets(const QStringList &urls, QList<OwnedPrint> &prints, QList<SetDocument> &sets)
{
    SetDocument set;
    set.id = QStringLiteral("host-set");
    ItemDocument item;
    item.itemId = QStringLiteral("host-item");
    set.items.append(item);
    for (int i = 0; i < urls.size(); ++i) {
        VariantDocument variant;
        variant.variantId = QStringLiteral("host-variant-%1").arg(i);
        variant.imageUrl = urls[i];
        variant.imageCid = QString();
        set.variants.append(variant);
    }
    sets.append(set);
    prints.append(OwnedPrint{item.itemId, QStringLiteral("host-variant-0")});
}

// Builds the pin service on the opened database into `service` (main ends it before exiting).
QCoro::Task<> run(KuboService &kubo, std::unique_ptr<PinService> &service, QUrl apiUrl, QStringList assets, bool pinAll)
{
    try {
        Database *database = co_await openAppDatabase();
        service = std::make_unique<PinService>(*database, std::move(apiUrl));
        PinService &pins = *service;
        co_await kubo.start();
        if (kubo.status() != KuboStatus::Ready) {
            say(QStringLiteral("daemon %1: %2").arg(KuboService::statusName(kubo.status()), kubo.errorMessage()));
            QCoreApplication::exit(1);
            co_return;
        }
        say(QStringLiteral("daemon ready"));
        QList<OwnedPrint> prints;
        QList<SetDocument> sets;
        queueAssets(assets, prints, sets);
        co_await pins.enqueueAll(prints, sets);
        if (!pinAll)
            co_return;
        auto stream = pins.pinAllPendingWithProgress([] { return false; });
        for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
            const PinProgress &event = *it;
            say(QStringLiteral("pinned %1/%2 %3").arg(event.completed).arg(event.total).arg(pinStatusName(event.pin.status)));
        }
        say(QStringLiteral("pin all finished"));
    } catch (...) {
        say(QStringLiteral("failed: %1").arg(errorText(std::current_exception())));
        QCoreApplication::exit(1);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    installLogHandler();
    QCoreApplication app(argc, argv);
    initAppVersion();
    quitOnTerminationSignals();

    QCommandLineParser parser;
    const QCommandLineOption apiPort(QStringLiteral("api-port"), QStringLiteral("daemon API port"), QStringLiteral("port"));
    const QCommandLineOption gatewayPort(QStringLiteral("gateway-port"), QStringLiteral("gateway port"), QStringLiteral("port"));
    const QCommandLineOption swarmPort(QStringLiteral("swarm-port"), QStringLiteral("swarm port"), QStringLiteral("port"));
    const QCommandLineOption asset(QStringLiteral("asset"), QStringLiteral("an image URL to queue"), QStringLiteral("url"));
    const QCommandLineOption pinAll(QStringLiteral("pin-all"), QStringLiteral("run Pin All once the daemon is ready"));
    parser.addOptions({apiPort, gatewayPort, swarmPort, asset, pinAll});
    parser.process(app);
    if (!parser.isSet(apiPort) || !parser.isSet(gatewayPort) || !parser.isSet(swarmPort)) {
        std::fprintf(stderr, "kolvex-core-host: --api-port, --gateway-port and --swarm-port are required\n");
        return 2;
    }

    KuboServiceOptions options;
    options.apiPort = quint16(parser.value(apiPort).toUInt());
    options.gatewayPort = quint16(parser.value(gatewayPort).toUInt());
    options.swarmPort = quint16(parser.value(swarmPort).toUInt());
    // Never a bundled daemon next to the test executables: the one on PATH, as a user's install.
    options.bundleDir = QStringLiteral("/nonexistent");
    auto kubo = std::make_unique<KuboService>(options);
    std::unique_ptr<PinService> pins;
    run(*kubo, pins, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(options.apiPort)), parser.values(asset),
        parser.isSet(pinAll));
    const int code = app.exec();
    pins.reset();
    kubo.reset();
    return code;
}
