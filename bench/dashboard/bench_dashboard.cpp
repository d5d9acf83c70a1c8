// Dashboard grouping on a large synthetic collection: 20,000 pin rows over 5,000 variant groups.
// Prints the cost of building the groups and counts from scratch, of a controller reload with
// every tree row expanded (the same rows as the table's, with strings of their own: they move in
// place, as a reload after a run does) and of one Pin All progress event (one row replaced, the tree model
// told), each beside the 16 ms frame budget, and the process's memory with the rows loaded.
// The rows live in a real pins table in a temporary HOME and reach the controller through its
// pin service, as in the app.

#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTask>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "dashboard/dashboard_controller.h"
#include "dashboard/groups_cache.h"
#include "ipfs/kubo_service.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "config/app_version.h"
#include "fonts.h"
#include "bench_measures.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_PreferencesPlugin)

using namespace kolvex;
using namespace kolvex::bench;

namespace {

constexpr int kSets = 50;
constexpr int kItemsPerSet = 25;
constexpr int kVariantsPerItem = 4;  // 50 * 25 * 4 = 5,000 variant groups
constexpr int kRowsPerVariant = 4;   // 20,000 rows
constexpr double kFrameBudgetMs = 16.0;

// The dashboard screen in a window of the app's default size; the controller is started already.
const char *const kWindowQml = R"(
import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui
import Kolvex.Dashboard

ApplicationWindow {
    id: window
    required property DashboardController controller
    width: 1180
    height: 780
    visible: true

    QtObject {
        id: desktop
        property bool launchAtLogin: false
        property bool keepInTray: false
        property bool trayAvailable: false
        function setLaunchAtLogin(on) {}
        function setKeepInTray(on) {}
    }

    DashboardScreen {
        anchors.fill: parent
        controller: window.controller
        desktop: desktop
        startController: false
    }
}
)";

// The asset pictures: a loopback server answering every GET with one small PNG, as a CDN would.
class PictureServer : public QTcpServer {
public:
    PictureServer()
    {
        QImage image(96, 96, QImage::Format_ARGB32);
        image.fill(QColor(0x3a, 0x7b, 0xd5));
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_requests[socket] += socket->readAll();
                    if (!m_requests[socket].contains("\r\n\r\n"))
                        return;
                    m_requests.remove(socket);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                                  + QByteArray::number(m_png.size()) + "\r\nConnection: close\r\n\r\n" + m_png);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    QByteArray m_png;
    QHash<QTcpSocket *, QByteArray> m_requests;
};

struct Synthetic {
    QList<SetDocument> sets;
    QList<OwnedPrint> prints;
    QList<Pin> pins;
};

Synthetic makeCollection(const QString &pictureBase)
{
    Synthetic c;
    for (int s = 0; s < kSets; ++s) {
        SetDocument set;
        set.id = QStringLiteral("set-%1").arg(s);
        set.title = QStringLiteral("Set %1").arg(kSets - s, 3, 10, QChar(u'0'));
        for (int i = 0; i < kItemsPerSet; ++i) {
            ItemDocument item;
            item.itemId = QStringLiteral("item-%1-%2").arg(s).arg(i);
            item.title = QStringLiteral("Item %1 %2").arg(s).arg(i);
            set.items.append(item);
            for (int v = 0; v < kVariantsPerItem; ++v) {
                VariantDocument variant;
                variant.variantId = QStringLiteral("variant-%1-%2-%3").arg(s).arg(i).arg(v);
                variant.title = QStringLiteral("Variant %1").arg(v);
                set.variants.append(variant);
                c.prints.append(OwnedPrint{item.itemId, variant.variantId});
                for (int r = 0; r < kRowsPerVariant; ++r) {
                    Pin pin;
                    pin.nftId = QStringLiteral("variant:") + variant.variantId;
                    pin.assetUrl = QStringLiteral("%1/%2/%3.png").arg(pictureBase, variant.variantId).arg(r);
                    pin.cid = QStringLiteral("bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy");
                    pin.status = PinStatus::pending;
                    c.pins.append(pin);
                }
            }
        }
        c.sets.append(set);
    }
    return c;
}

class BenchFeed : public CollectionFeed {
public:
    explicit BenchFeed(const Synthetic *data) : m_data(data) {}
    QString projectId() const override { return QStringLiteral("bench-project"); }
    std::unique_ptr<SetsFeed> setsStream() override
    {
        auto feed = std::make_unique<SetsFeed>();
        SetsFeed *raw = feed.get();
        const auto sets = m_data->sets;
        QTimer::singleShot(0, raw, [raw, sets] { emit raw->valueChanged(sets); });
        return feed;
    }
    std::unique_ptr<PrintsFeed> userPrintsStream(const QString &) override
    {
        auto feed = std::make_unique<PrintsFeed>();
        PrintsFeed *raw = feed.get();
        const auto prints = m_data->prints;
        QTimer::singleShot(0, raw, [raw, prints] { emit raw->valueChanged(prints); });
        return feed;
    }

private:
    const Synthetic *m_data;
};

void report(const char *what, double ms)
{
    std::printf("%-58s %9.3f ms   (frame budget %.0f ms: %5.1f%%)\n", what, ms, kFrameBudgetMs, 100.0 * ms / kFrameBudgetMs);
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// The rows written into the app's own table in one transaction, every value bound.
void writeRows(sqlite3 *db, const QList<Pin> &pins)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO pins (nft_id, asset_url, cid, status) VALUES (?, ?, ?, ?)", -1, &s, nullptr);
    for (const Pin &pin : pins) {
        const QByteArray a = pin.nftId.toUtf8(), b = pin.assetUrl.toUtf8(), c = pin.cid.toUtf8(),
                         d = pinStatusName(pin.status).toUtf8();
        sqlite3_bind_text(s, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

QCoro::Task<Database *> openWithRows(QList<Pin> pins)
{
    Database *db = co_await openAppDatabase();
    auto work = [pins = std::move(pins)](sqlite3 *c) { writeRows(c, pins); };
    co_await db->run(std::move(work));
    co_return db;
}

// Runs the event loop until done() holds or the time is up.
bool spinUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // The screen is drawn offscreen by the software renderer unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    // The app's database lives under HOME: a temporary one, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    PictureServer pictures;
    Synthetic data = makeCollection(pictures.base());
    // For a profiler: "--runs N" repeats each timed phase N times instead of 7; "--scratch-only"
    // stops after the first phase.
    const QStringList args = QCoreApplication::arguments();
    const int runs = std::max(1, args.indexOf(QStringLiteral("--runs")) > 0
                                     ? args.value(args.indexOf(QStringLiteral("--runs")) + 1).toInt()
                                     : 7);
    std::printf("[Bench] dashboard: %lld pin rows, %d variant groups\n", qlonglong(data.pins.size()),
                kSets * kItemsPerSet * kVariantsPerItem);

    // Groups and counts from scratch (pure functions over the indexes).
    QList<double> scratch;
    QList<double> scratchCpu;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        GroupsCache cache;
        cache.setCollection({QStringLiteral("bench-project")}, {data.sets}, {data.prints});
        cache.setPins(data.pins);
        cache.ensureBuilt();
        const FandomCounts counts = cache.countsFor(0);
        scratch.append(timer.nsecsElapsed() / 1e6);
        scratchCpu.append(threadCpuMs() - cpu);
        if (counts.total != data.pins.size() || cache.groups().size() != 1) {
            std::printf("[Bench] wrong grouping result\n");
            return 1;
        }
    }
    report("build groups and counts from scratch (median, wall)", median(scratch));
    report("build groups and counts from scratch (median, CPU)", median(scratchCpu));
    if (args.contains(QStringLiteral("--scratch-only")))  // for a profiler
        return 0;

    // The whole controller: rows replaced, redraw with every row of the tree expanded.
    std::vector<std::unique_ptr<CollectionFeed>> feeds;
    feeds.push_back(std::make_unique<BenchFeed>(&data));
    Database *database = QCoro::waitFor(openWithRows(data.pins));
    PinService service(*database);
    // The screens read the daemon's state; this one is never started (no process, no port).
    KuboServiceOptions kuboOptions;
    kuboOptions.apiPort = 0;
    kuboOptions.gatewayPort = 0;
    kuboOptions.swarmPort = 0;
    kuboOptions.bundleDir = home.path();
    KuboService kubo(kuboOptions);
    DashboardOptions options;
    options.kuboService = &kubo;
    DashboardController controller(std::move(feeds), &service, QStringLiteral("bench-user"), options);
    controller.start();
    // Loaded: both streams, the rows read back, and the automatic enqueue (no assets here) done.
    const bool loaded = spinUntil(
        [&] {
            return controller.view() == DashboardController::View::Dashboard && controller.autoEnqueued()
                   && controller.pins().size() == data.pins.size();
        },
        30000);
    spinUntil([] { return false; }, 300);  // the enqueue's own re-read lands
    if (!loaded || controller.pins().size() != data.pins.size()) {
        std::printf("[Bench] controller did not load\n");
        return 1;
    }
    for (const SetDocument &set : data.sets) {
        controller.toggleExpansion(QStringLiteral("s:") + set.id);
        for (const ItemDocument &item : set.items)
            controller.toggleExpansion(item.itemId);
        for (const VariantDocument &variant : set.variants)
            controller.toggleExpansion(QStringLiteral("v:") + variant.variantId);
    }
    QList<double> reload;
    QList<double> reloadCpu;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        controller.setPins(data.pins);
        reload.append(timer.nsecsElapsed() / 1e6);
        reloadCpu.append(threadCpuMs() - cpu);
    }
    const int visibleRows = controller.tree()->rowCount();
    std::printf("[Bench] visible tree rows: %d\n", visibleRows);
    report("controller: the same rows reloaded (median, wall)", median(reload));
    report("controller: the same rows reloaded (median, CPU)", median(reloadCpu));

    // Memory with the rows loaded and every row of the tree built, the bench's own copy of the
    // rows released first (the app holds only the controller's).
    const QList<Pin> eventRows = controller.pins();
    data.pins = {};
    const auto [modelRssMb, modelHwmMb] = residentMemory();
    std::printf("[Bench] memory: VmRSS %.1f MB, VmHWM %.1f MB (tree model with %d rows, no view)\n", modelRssMb,
                modelHwmMb, visibleRows);

    // One progress event: a row replaced, its groups, counts and model rows updated.
    QList<double> events;
    const int eventCount = 2000;
    for (int e = 0; e < eventCount; ++e) {
        Pin pin = eventRows.at((e * 7919) % eventRows.size());
        pin.status = (e / eventRows.size()) % 2 == 0 ? PinStatus::pinned : PinStatus::pending;
        QElapsedTimer timer;
        timer.start();
        controller.applyPinUpdate(pin);
        events.append(timer.nsecsElapsed() / 1e6);
    }
    report("one progress event: row replaced, model updated (median)", median(events));
    std::sort(events.begin(), events.end());
    report("one progress event (99th percentile)", events.at(int(events.size() * 0.99)));
    std::printf("[Bench] shown: %d/%d pinned\n", controller.hero()->pinned(), controller.hero()->total());

    // The tree shown for real: the dashboard screen over the same controller, every row expanded,
    // drawn offscreen, its visible asset pictures fetched from the loopback server; then scrolled
    // through so the view has made (and recycled) delegates all along the list.
    kolvex::ui::loadFonts();
    kolvex::initAppVersion();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kWindowQml, QUrl(QStringLiteral("bench_dashboard_window.qml")));
    std::unique_ptr<QObject> window(component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(&controller)}}));
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    if (!quickWindow) {
        std::printf("[Bench] the dashboard screen did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    int frames = 0;
    QObject::connect(quickWindow, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    spinUntil([&] { return frames >= 3; }, 10000);
    QQuickItem *tree = findItem(quickWindow->contentItem(), QStringLiteral("collectionTree"));
    if (tree) {
        const int steps = 40;
        for (int step = 0; step <= steps; ++step) {
            QMetaObject::invokeMethod(tree, "positionViewAtIndex", Q_ARG(int, visibleRows * step / steps),
                                      Q_ARG(int, 0));  // ListView.Beginning
            spinUntil([] { return false; }, 25);
        }
        QMetaObject::invokeMethod(tree, "positionViewAtBeginning");
    }
    spinUntil([] { return false; }, 1500);  // pictures fetched, decoded and drawn
    const auto [rssMb, hwmMb] = residentMemory();
    std::printf("[Bench] memory: VmRSS %.1f MB, VmHWM %.1f MB (dashboard screen drawn offscreen, %d frames, %s)\n",
                rssMb, hwmMb, frames, tree ? "tree scrolled through" : "tree not found");

    // The goals are judged on the work's own CPU time; the wall-clock median is shown beside it.
    const double scratchMs = median(scratchCpu);
    const double reloadMs = median(reloadCpu);
    std::printf("[goal] groups and counts from scratch, 20,000 rows | %.2f ms CPU (%.2f frames; wall %.2f ms) | <= 5 ms "
                "| %s\n",
                scratchMs, scratchMs / kFrameBudgetMs, median(scratch), verdict(scratchMs <= 5.0));
    std::printf("[goal] controller reload, every row expanded | %.2f ms CPU (wall %.2f ms; %d tree rows) | <= 16 ms | %s\n",
                reloadMs, median(reload), visibleRows, verdict(reloadMs <= 16.0));
    std::printf("[goal] memory, 20,000 rows and the tree shown | %.0f MB RSS (peak %.0f MB) | <= 200 MB | %s\n",
                rssMb, hwmMb, verdict(rssMb >= 0 && rssMb <= 200.0));
    std::printf("[goal] progress event, 20,000 rows | %.4f ms median | <= 0.01 ms | %s\n", median(events),
                verdict(median(events) <= 0.01));
    closeAppDatabaseForTesting();
    return 0;
}
