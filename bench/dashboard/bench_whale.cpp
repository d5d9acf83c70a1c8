// The whale: a collector with 25,000 owned items over 6,000 sets (about 100,000 assets), in the
// Firestore emulator, signed in through the real app's login screen (its QML window, start-up and
// services in this process, drawn offscreen, as the end-to-end test runs it).
//
// Figures, all from one run:
// - sign-in: from the press of "Sign in" to the dashboard drawn and every asset enqueued (its rows
//   in the pins table and in the dashboard), beside the same snapshots decoded alone: the app's own
//   live queries of every project subscribed to without the dashboard, before and after the
//   app's run (the emulator serves both, so both pay for its answer alike);
// - the dashboard's regroup (after a snapshot that changes one document: one set renamed, so it
//   moves in the order, or one print added; the stream's conversion of the snapshot and the
//   groups and counts built again over the rows it holds; beside it, the groups, counts and row
//   index from scratch) and reload (every row read back from the table, 1 % of them changed, with every tree row
//   expanded; beside it, a reload with a row more, which builds everything again), judged on
//   thread CPU time as bench_dashboard judges them, the wall time beside;
// - one progress event (a row replaced, its groups, counts and tree rows told; the figures follow
//   once per turn of the event loop, and a lone event with them is shown beside);
// - the process's memory with the tree shown and scrolled through (before the phases above
//   that allocate for themselves).
//
// "--sets N --items M" scale the collection down for a profiler; "--phase signin" stops after
// the sign-in figures; under valgrind --tool=callgrind --instr-atstart=no only the phase named
// in KOLVEX_PROFILE_PHASE is recorded (signin, regroup, reload, rebuild or event); under perf, see
// KOLVEX_PERF_CONTROL below. Every process started here stops with it: the emulators by their scripts
// (as process groups), the peers and the daemon as child processes.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "app_bench_stack.h"
#include "bench_measures.h"
#include "profiled_phase.h"
#include "app_session.h"
#include "collection/collection_service.h"
#include "config/app_version.h"
#include "config/deployment_settings.h"
#include "config/project_registry.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/groups_cache.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/firestore_query.h"
#include "fonts.h"
#include "pin_peers.h"
#include "startup/startup.h"
#include "test_support.h"
#include "util/logging.h"
#include "util/free_memory.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_PreferencesPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_AppPlugin)

using namespace kolvex;
using namespace kolvex::test;
using namespace kolvex::bench;

namespace {

const QString kEmail = QStringLiteral("demo@kolvex.test");
const QString kPassword = QStringLiteral("kolvex-demo");
const QString kOwner = QStringLiteral("demo-collector");
constexpr double kFrameBudgetMs = 16.0;

FILE *g_out = stdout;


// Runs the event loop, looking every 2 ms, until done() holds; dies when the time is up. The
// app's work runs between the looks as it would in its own loop.
void runUntil(const std::function<bool()> &done, int ms, const QString &what)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    look.start();
    loop.exec();
    if (!done())
        die(what);
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}


const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// The snapshots alone: every project's sets and the collector's prints through the app's own
// live queries (Listen, decoding, conversion), nothing else; seconds until all have a value.
double decodeAlone(const AppServices &services)
{
    std::vector<std::unique_ptr<QObject>> streams;
    int pending = 0;
    qsizetype sets = 0, prints = 0;
    QElapsedTimer clock;
    clock.start();
    for (const auto &service : services.collectionServices) {
        auto s = service->setsStream();
        auto p = service->userPrintsStream(kOwner);
        pending += 2;
        bool *setsSeen = new bool(false);
        bool *printsSeen = new bool(false);
        QObject::connect(s.get(), &SetsStream::valueChanged, s.get(), [&, setsSeen](const QList<SetDocument> &v) {
            if (!*setsSeen) {
                *setsSeen = true;
                --pending;
                sets += v.size();
            }
        });
        QObject::connect(p.get(), &PrintsStream::valueChanged, p.get(), [&, printsSeen](const QList<OwnedPrint> &v) {
            if (!*printsSeen) {
                *printsSeen = true;
                --pending;
                prints += v.size();
            }
        });
        QObject::connect(s.get(), &QObject::destroyed, [setsSeen] { delete setsSeen; });
        QObject::connect(p.get(), &QObject::destroyed, [printsSeen] { delete printsSeen; });
        QObject::connect(s.get(), &SetsStream::errorOccurred, [](const QString &m) { die(QStringLiteral("sets: ") + m); });
        QObject::connect(p.get(), &PrintsStream::errorOccurred, [](const QString &m) { die(QStringLiteral("prints: ") + m); });
        streams.push_back(std::move(s));
        streams.push_back(std::move(p));
    }
    runUntil([&] { return pending == 0; }, 300000, QStringLiteral("the snapshots alone did not all arrive"));
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::fprintf(g_out, "  snapshots alone: %lld sets, %lld prints in %.3f s\n", static_cast<long long>(sets),
                 static_cast<long long>(prints), seconds);
    std::fflush(g_out);
    streams.clear();
    pause(200);  // the queries close
    malloc_trim(0);  // what this decoding freed is not the app's: handed back before anything is measured
    return seconds;
}

// The first snapshot of a live query of the collection, as the app's stream gets it.
QuerySnapshot firstSnapshot(Firestore *firestore, QuerySpec spec)
{
    std::unique_ptr<FirestoreQuery> query = firestore->listen(std::move(spec));
    std::optional<QuerySnapshot> first;
    QObject::connect(query.get(), &FirestoreQuery::valueChanged, query.get(), [&](const QuerySnapshot &documents) {
        if (!first)
            first = documents;
    });
    QObject::connect(query.get(), &FirestoreQuery::errorOccurred, [](const QString &m) { die(QStringLiteral("query: ") + m); });
    runUntil([&] { return first.has_value(); }, 300000, QStringLiteral("a snapshot did not arrive"));
    return *first;
}

struct Scale {
    int sets = 6000;
    int items = 25000;
};

}  // namespace

int runBench(const Scale &scale, bool signInOnly);

int main(int argc, char **argv)
{
    limitAllocatorArenas();  // as the app's main() does first
    g_benchName = QStringLiteral("bench_whale");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kolvex IPFS"));
    initAppVersion();
    ui::loadFonts();
    const QStringList args = QCoreApplication::arguments();
    Scale scale;
    if (const qsizetype at = args.indexOf(QStringLiteral("--sets")); at > 0)
        scale.sets = args.value(at + 1).toInt();
    if (const qsizetype at = args.indexOf(QStringLiteral("--items")); at > 0)
        scale.items = args.value(at + 1).toInt();
    const bool signInOnly = args.contains(QStringLiteral("--phase")) && args.contains(QStringLiteral("signin"));
    try {
        return runBench(scale, signInOnly);
    } catch (const BenchFailure &) {
        return 1;
    }
}

int runBench(const Scale &scale, bool signInOnly)
{
    QTemporaryDir state;
    if (!state.isValid())
        die(QStringLiteral("no temporary folder"));
    g_out = redirectAppLog(state);

    const QString source = sourceDir();
    std::fprintf(g_out, "[bench] whale: starting the emulators, the platform API peer and the CDN...\n");
    std::fflush(g_out);
    SignInPeers peers(state);
    ScriptService &firestore = peers.firestore;
    ScriptService &auth = peers.auth;
    NodePeer &platformApi = peers.platformApi;
    CdnPeer cdn({}, {QStringLiteral("--pictures")});
    if (!cdn.ready())
        die(QStringLiteral("fake-cdn: ") + cdn.failure());

    const QString primary = primaryProject().projectId;
    QElapsedTimer seedClock;
    seedClock.start();
    QProcess seed;
    seed.setProcessChannelMode(QProcess::MergedChannels);
    seed.start(QStringLiteral("python3"),
               {source + QStringLiteral("/bench/dashboard/seed_whale.py"), QStringLiteral("--firestore"), firestore.host(),
                QStringLiteral("--project"), primary, QStringLiteral("--cdn"), cdn.url(QString()),
                QStringLiteral("--owner"), kOwner, QStringLiteral("--sets"), QString::number(scale.sets),
                QStringLiteral("--items"), QString::number(scale.items)});
    if (!seed.waitForFinished(900000) || seed.exitStatus() != QProcess::NormalExit || seed.exitCode() != 0)
        die(QStringLiteral("seeding failed: ") + QString::fromUtf8(seed.readAll()));
    const QString seeded = QString::fromUtf8(seed.readAll()).trimmed();
    // "[seed] S sets, I items, P prints, A assets"
    const QStringList words = seeded.split(u' ');
    const int assets = words.value(words.size() - 2).toInt();
    if (assets <= 0)
        die(QStringLiteral("the seed said: ") + seeded);
    std::fprintf(g_out, "[bench] whale: %s, written in %.1f s\n", qPrintable(seeded.mid(7)), seedClock.nsecsElapsed() / 1e9);
    std::fflush(g_out);

    QTemporaryDir bin;
    if (!QFile::link(binPath(QStringLiteral("fake-kubo")), bin.filePath(QStringLiteral("kubo"))))
        die(QStringLiteral("cannot link fake-kubo"));
    AppPorts ports;
    if (!ports.ok())
        die(QStringLiteral("no daemon ports"));
    QTemporaryDir home;
    std::vector<std::unique_ptr<ScopedEnv>> env;
    auto set = [&env](const char *name, const std::optional<QByteArray> &value) {
        env.push_back(std::make_unique<ScopedEnv>(name, value));
    };
    set("HOME", home.path().toUtf8());
    set("USERPROFILE", std::nullopt);
    set("PATH", (bin.path() + u':' + qEnvironmentVariable("PATH")).toUtf8());
    set("FIRESTORE_EMULATOR_HOST", firestore.host().toUtf8());
    set("FIREBASE_AUTH_EMULATOR_HOST", auth.host().toUtf8());
    set("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=/nonexistent/kolvex-bench-bus"));

    ServiceOptions options;
    options.kubo.apiPort = ports.at(0);
    options.kubo.gatewayPort = ports.at(1);
    options.kubo.swarmPort = ports.at(2);
    options.apiBaseUrl = platformApi.baseUrl();

    RunningApp run(options);
    runUntil([&] { return run.app() || !run.startupError().isEmpty(); }, 30000, QStringLiteral("start-up did not finish"));
    if (!run.startupError().isEmpty())
        die(run.startupError());
    runUntil([&] { return run.has(QStringLiteral("emailField")); }, 20000, QStringLiteral("no login screen"));

    // The snapshots alone: once to warm the emulator's query path (not counted), then timed.
    std::fprintf(g_out, "[bench] whale: the snapshots alone (a first, uncounted run warms the emulator)\n");
    std::fflush(g_out);
    const AppServices &services = run.app()->services();
    decodeAlone(services);
    const double aloneBefore = decodeAlone(services);

    run.clickItem(QStringLiteral("emailField"));
    typeText(run.window(), kEmail);
    run.clickItem(QStringLiteral("passwordField"));
    typeText(run.window(), kPassword);
    QQuickItem *signInButton = run.item(QStringLiteral("signInButton"));
    if (!signInButton)
        die(QStringLiteral("no sign-in button"));
    settle(run.window());

    // From the press: the dashboard's first frame, and every asset's row enqueued and read back.
    QElapsedTimer clock;
    double dashboardShown = -1, dashboardDrawn = -1, enqueued = -1;
    int frames = 0;
    QObject::connect(run.window(), &QQuickWindow::frameSwapped, run.window(), [&] {
        ++frames;
        if (dashboardShown >= 0 && dashboardDrawn < 0)
            dashboardDrawn = clock.nsecsElapsed() / 1e9;
    }, Qt::DirectConnection);
    const QPointF centre = signInButton->mapToScene(QPointF(signInButton->width() / 2, signInButton->height() / 2));
    std::fprintf(g_out, "[bench] whale: pressing Sign in\n");
    std::fflush(g_out);
    // The phase KOLVEX_PROFILE_PHASE names (signin, the default; regroup; reload; rebuild; event)
    // is the one a profiler records.
    const ProfiledPhase profiled(QStringLiteral("signin"));
    profiled.start("signin");
    clock.start();
    QTest::mouseClick(run.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    runUntil(
        [&] {
            DashboardController *dashboard = run.dashboard();
            if (!dashboard)
                return false;
            if (dashboardShown < 0 && dashboard->view() == DashboardController::View::Dashboard)
                dashboardShown = clock.nsecsElapsed() / 1e9;
            if (enqueued < 0 && dashboard->autoEnqueued() && dashboard->pins().size() >= assets)
                enqueued = clock.nsecsElapsed() / 1e9;
            return dashboardDrawn >= 0 && enqueued >= 0;
        },
        600000, QStringLiteral("the dashboard was not drawn with every asset enqueued"));
    if (profiled.stop("signin"))
        return 0;
    const double signInSeconds = std::max(dashboardDrawn, enqueued);
    DashboardController *dashboard = run.dashboard();
    const qsizetype tableRows = run.pinRows().size();
    if (tableRows != assets || dashboard->pins().size() != assets)
        die(QStringLiteral("%1 rows in the table, %2 in the dashboard, %3 assets seeded")
                .arg(tableRows).arg(dashboard->pins().size()).arg(assets));
    std::fprintf(g_out, "  sign-in: dashboard view after %.3f s, first frame of it after %.3f s, %d rows enqueued "
                        "and read back after %.3f s\n",
                 dashboardShown, dashboardDrawn, assets, enqueued);
    std::fflush(g_out);

    {
        const struct mallinfo2 heap = mallinfo2();
        std::fprintf(g_out, "  memory after sign-in: VmRSS %.1f MB, malloc in use %.1f MB, free in its arenas %.1f MB\n",
                     residentMemory().first, double(heap.uordblks) / 1048576.0, double(heap.fordblks) / 1048576.0);
    }
    const double aloneAfter = decodeAlone(services);
    const double alone = (aloneBefore + aloneAfter) / 2;
    const double ratio = signInSeconds / alone;
    std::fprintf(g_out, "[goal] whale, %d assets: sign-in to all enqueued | %.2f s | <= 5 s | %s\n", assets, signInSeconds,
                 verdict(signInSeconds <= 5.0));
    std::fprintf(g_out, "[goal] whale, %d assets: sign-in vs the snapshots alone | %.2fx (alone %.2f s: %.2f before, %.2f "
                        "after) | <= 1.3x | %s\n",
                 assets, ratio, alone, aloneBefore, aloneAfter, verdict(ratio <= 1.3));
    std::fflush(g_out);
    if (signInOnly)
        return 0;

    // Every row of the tree expanded: sets, items and variants of the fandom shown.
    QElapsedTimer expandClock;
    expandClock.start();
    // (Items and variants first, while their sets are closed and each toggle lays out little.)
    const QList<SetDocument> shownSets = dashboard->setsPerProject().value(0);
    for (const SetDocument &set : shownSets) {
        for (const ItemDocument &item : set.items)
            dashboard->toggleExpansion(item.itemId);
        for (const VariantDocument &variant : set.variants)
            dashboard->toggleExpansion(QStringLiteral("v:") + variant.variantId);
    }
    for (const SetDocument &set : shownSets)
        dashboard->toggleExpansion(QStringLiteral("s:") + set.id);
    const int treeRows = dashboard->tree()->rowCount();
    std::fprintf(g_out, "  expanded every row: %d tree rows, in %.1f s\n", treeRows, expandClock.nsecsElapsed() / 1e9);
    {
        const struct mallinfo2 heap = mallinfo2();
        std::fprintf(g_out, "  memory with every row expanded: VmRSS %.1f MB, malloc in use %.1f MB\n",
                     residentMemory().first, double(heap.uordblks) / 1048576.0);
    }
    std::fflush(g_out);

    // The tree shown: drawn, scrolled through, its visible pictures fetched.
    QQuickItem *tree = findItem(run.window()->contentItem(), QStringLiteral("collectionTree"));
    if (tree) {
        const int steps = 40;
        for (int step = 0; step <= steps; ++step) {
            QMetaObject::invokeMethod(tree, "positionViewAtIndex", Q_ARG(int, treeRows * step / steps), Q_ARG(int, 0));
            pause(25);
        }
        QMetaObject::invokeMethod(tree, "positionViewAtBeginning");
    }
    pause(1500);
    const auto [rssMb, hwmMb] = residentMemory();
    const struct mallinfo2 heap = mallinfo2();
    std::fprintf(g_out, "  memory: VmRSS %.1f MB, VmHWM %.1f MB, malloc in use %.1f MB, free in its arenas %.1f MB (the "
                        "app's window, %d tree rows, %s, %d frames)\n",
                 rssMb, hwmMb, double(heap.uordblks) / 1048576.0, double(heap.fordblks) / 1048576.0, treeRows,
                 tree ? "scrolled through" : "tree not found", frames);
    malloc_trim(0);
    std::fprintf(g_out, "  (for comparison: VmRSS %.1f MB with every free page handed back now)\n", residentMemory().first);

    // Regroup: what a snapshot that changes one document costs the dashboard's thread: the
    // stream's conversion of the snapshot (the app's converter, which keeps the records of
    // unchanged documents), then the groups and counts built again over the rows it holds, indexed
    // already. Sets and prints take turns: a set renamed (it moves in the order), a print of
    // another variant added. Beside it, the groups, counts and row index from scratch.
    const int runs = 5;
    QList<QString> ids;
    int whaleProject = 0;
    for (int p = 0; p < dashboard->projectCount(); ++p) {
        ids.append(services.collectionServices.at(p)->projectId());
        if (dashboard->setsPerProject().value(p).size() > dashboard->setsPerProject().value(whaleProject).size())
            whaleProject = p;
    }
    std::vector<double> scratchCpu;
    for (int r = 0; r < runs; ++r) {
        const double cpu = threadCpuMs();
        GroupsCache cache;
        cache.setCollection(ids, dashboard->setsPerProject(), dashboard->printsPerProject());
        cache.setPins(dashboard->pins());
        cache.ensureBuilt();
        scratchCpu.push_back(threadCpuMs() - cpu);
    }
    Firestore *collectionStore = services.collectionServices.at(whaleProject)->firestore();
    QuerySnapshot setDocuments = firstSnapshot(collectionStore, QuerySpec{QStringLiteral("sets"), std::nullopt});
    QuerySnapshot printDocuments = firstSnapshot(
        collectionStore, QuerySpec{QStringLiteral("prints"), QuerySpec::Equality{QStringLiteral("ownerId"), kOwner.toStdString()}});
    SnapshotConverter<SetDocument> setConverter;
    SnapshotConverter<OwnedPrint> printConverter;
    QStringList skipped;
    QList<QList<SetDocument>> sets = dashboard->setsPerProject();
    QList<QList<OwnedPrint>> prints = dashboard->printsPerProject();
    sets[whaleProject] = setConverter.convert(setDocuments, skipped);
    prints[whaleProject] = printConverter.convert(printDocuments, skipped);
    GroupsCache regrouped;
    regrouped.setCollection(ids, sets, prints);
    regrouped.setPins(dashboard->pins());
    regrouped.ensureBuilt();
    std::vector<double> setRegroupCpu, printRegroupCpu, regroupWall;
    const auto regroup = [&](std::vector<double> &cpuTimes) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        sets[whaleProject] = setConverter.convert(setDocuments, skipped);
        prints[whaleProject] = printConverter.convert(printDocuments, skipped);
        regrouped.setCollection(ids, sets, prints);
        regrouped.ensureBuilt();
        const FandomCounts counts = regrouped.countsFor(whaleProject);
        regroupWall.push_back(timer.nsecsElapsed() / 1e6);
        cpuTimes.push_back(threadCpuMs() - cpu);
        if (counts.total <= 0)
            die(QStringLiteral("regroup counted nothing"));
    };
    profiled.start("regroup");
    for (int r = 0; r < runs; ++r) {
        // The next snapshots are made outside the timed part, as the stream receives them.
        const qsizetype s = (qsizetype(r) * 2654435761u) % setDocuments.size();
        nlohmann::ordered_json renamed = setDocuments.at(s).data();
        renamed["title"] = "Zz " + renamed.value("title", std::string());
        setDocuments[s] = DocumentSnapshot(setDocuments.at(s).path, setDocuments.at(s).id, std::move(renamed));
        regroup(setRegroupCpu);

        const qsizetype p = (qsizetype(r) * 40503u) % printDocuments.size();
        nlohmann::ordered_json added = printDocuments.at(p).data();
        const std::string variant = added.value("variantId", std::string());
        added["variantId"] = variant.substr(0, variant.size() - 1) + char('0' + (variant.back() - '0' + 1) % 3);
        printDocuments.insert(p + 1, DocumentSnapshot(printDocuments.at(p).path + QStringLiteral("-more"),
                                                      printDocuments.at(p).id + QStringLiteral("-more"), std::move(added)));
        regroup(printRegroupCpu);
    }
    if (profiled.stop("regroup"))
        return 0;
    if (!skipped.isEmpty())
        die(QStringLiteral("a changed document did not convert: ") + skipped.first());

    // A reload as the app does one after a run or a verify: every row read back from the table
    // beside the rows it holds (equal texts shared with them, as the app reads back), 1 % of them
    // changed since the last read. Two such lists take turns.
    std::vector<double> reloadWall, reloadCpu;
    const QList<Pin> rows = dashboard->pins();
    PinRepository &table = run.app()->services().pinService->repository;
    QList<Pin> readBack[2] = {wait(table.getAll(rows)), wait(table.getAll(rows))};
    for (qsizetype i = 0; i < readBack[1].size(); i += 100) {
        Pin &pin = readBack[1][i];
        pin.status = pin.status == PinStatus::pinned ? PinStatus::pending : PinStatus::pinned;
    }
    profiled.start("reload");
    for (int r = 0; r < runs * 2; ++r) {
        const QList<Pin> next = readBack[r % 2];  // shares the list; the copy is not timed
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        dashboard->setPins(next);
        reloadWall.push_back(timer.nsecsElapsed() / 1e6);
        reloadCpu.push_back(threadCpuMs() - cpu);
    }
    if (profiled.stop("reload"))
        return 0;
    readBack[0].clear();  // not counted in the memory below
    readBack[1].clear();
    // Beside it, a reload whose rows differ (a row more: an enqueue), which builds the groups and
    // lays the tree out again.
    std::vector<double> rebuildCpu;
    QList<Pin> grown = rows;
    grown.append(rows.last());
    grown.last().assetUrl += QStringLiteral("?more");
    profiled.start("rebuild");
    for (int r = 0; r < runs * 2; ++r) {
        const QList<Pin> next = r % 2 ? rows : grown;  // ends on the rows
        const double cpu = threadCpuMs();
        dashboard->setPins(next);
        rebuildCpu.push_back(threadCpuMs() - cpu);
    }
    if (profiled.stop("rebuild"))
        return 0;

    std::vector<double> events;
    profiled.start("event");
    for (int e = 0; e < 2000; ++e) {
        Pin pin = rows.at((qsizetype(e) * 7919) % rows.size());
        pin.status = PinStatus::pinned;
        QElapsedTimer timer;
        timer.start();
        dashboard->applyPinUpdate(pin);
        events.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (profiled.stop("event"))
        return 0;
    // Beside it, an event whose figures are drawn before the next one (the hero and the cards
    // once per turn of the event loop): what a lone event costs in all.
    std::vector<double> drawnEvents;
    for (int e = 0; e < 200; ++e) {
        Pin pin = rows.at((qsizetype(e) * 104729) % rows.size());
        pin.status = PinStatus::error;
        QElapsedTimer timer;
        timer.start();
        dashboard->applyPinUpdate(pin);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        drawnEvents.push_back(timer.nsecsElapsed() / 1e6);
    }
    dashboard->setPins(rows);


    const double setRegroup = median(setRegroupCpu), printRegroup = median(printRegroupCpu);
    const double reload = median(reloadCpu), event = median(events);
    std::fprintf(g_out, "  groups, counts and the row index from scratch: %.2f ms CPU\n", median(scratchCpu));
    std::fprintf(g_out, "[goal] whale: regroup, %lld rows, a snapshot of one set renamed / of one print added | %.2f / "
                        "%.2f ms CPU (wall %.2f ms) | <= %.0f ms | %s\n",
                 static_cast<long long>(rows.size()), setRegroup, printRegroup, median(regroupWall), kFrameBudgetMs,
                 verdict(std::max(setRegroup, printRegroup) <= kFrameBudgetMs));
    std::fprintf(g_out, "  reload with a row more (groups built and the tree laid out again): %.2f ms CPU\n",
                 median(rebuildCpu));
    std::fprintf(g_out, "[goal] whale: reload, the rows read back with 1 %% changed, every row expanded | %.2f ms CPU "
                        "(wall %.2f ms; %d tree rows) | <= %.0f ms | %s\n",
                 reload, median(reloadWall), treeRows, kFrameBudgetMs, verdict(reload <= kFrameBudgetMs));
    std::fprintf(g_out, "  a lone event with the figures drawn after it: %.4f ms median\n", median(drawnEvents));
    std::fprintf(g_out, "[goal] whale: progress event | %.4f ms median | <= 0.01 ms | %s\n", event, verdict(event <= 0.01));
    std::fprintf(g_out, "[goal] whale: memory with the tree shown | %.0f MB RSS (peak %.0f MB) | <= 300 MB | %s\n", rssMb,
                 hwmMb, verdict(rssMb >= 0 && rssMb <= 300.0));
    std::fflush(g_out);
    return 0;
}
