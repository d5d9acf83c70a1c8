// Pin All in the running app beside the pin pipeline alone, in the same run.
//
// The app is the real one (its QML window, start-up and services, as the end-to-end test runs it),
// rendered offscreen in this process, signed in through its login screen against the Firestore and
// Auth emulators and the platform API peer, on a demo collection of a few hundred assets (the seed
// at --scale 3) whose pictures nginx serves from files; its daemon is fake-kubo, found on PATH as
// `kubo`. The figure is from the press of Pin All to the end of the run (the enqueue, the read of
// the rows and every progress event the screens draw included).
//
// The pipeline side runs the same assets (the rows the app queued on loading) through
// PinService::pinAllPendingWithProgress on a database and a fresh fake-kubo of its own, with
// nothing on screen, half just before the press and half after the app's run. Its rate is the
// reference: the ratio shows what the screens add.
//
// Beside the rates it prints the CPU time per asset of the event loop's thread (where the
// pipeline's coroutines, the bindings and the software renderer all run) and of the whole
// process, on both sides: steadier than the rates on a shared machine, and it shows what the
// screens cost. Under valgrind --tool=callgrind --instr-atstart=no only the run named in
// KOLVEX_PROFILE_PHASE is recorded: "app" (the press to the end of the run) or "pipeline"
// (both halves); under perf, see KOLVEX_PERF_CONTROL below.
//
// Every process started here is stopped at the end: the emulators and nginx by their scripts (as
// process groups), the peers and daemons as child processes that die with this one.

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>
#include <QTemporaryDir>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "app_bench_stack.h"
#include "app_session.h"
#include "config/app_version.h"
#include "config/deployment_settings.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/pin_run_controller.h"
#include "fonts.h"
#include "ipfs/kubo_service.h"
#include "pin_peers.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "test_support.h"
#include "util/logging.h"
#include "profiled_phase.h"
#include "util/free_memory.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_PreferencesPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_AppPlugin)

using namespace kolvex;
using namespace kolvex::test;
using namespace kolvex::bench;

namespace {

constexpr int kScale = 3;
constexpr double kGoalRatio = 0.95;
const QString kEmail = QStringLiteral("demo@kolvex.test");
const QString kPassword = QStringLiteral("kolvex-demo");
const QString kOwner = QStringLiteral("demo-collector");
const QStringList kFandoms = {QStringLiteral("kolvex-prod-4b6e"), QStringLiteral("rumblepup-prod-91c2"),
                              QStringLiteral("whimsy-prod"), QStringLiteral("glimmers-prod-2f58")};

// The figures go here; the app's own log lines go to a file (stdout is redirected while it runs).
FILE *g_out = stdout;

// CPU seconds used so far by this thread (the app's event loop) and by the whole process.
struct CpuClock {
    static double read(clockid_t id)
    {
        timespec t{};
        clock_gettime(id, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    double thread0 = read(CLOCK_THREAD_CPUTIME_ID);
    double process0 = read(CLOCK_PROCESS_CPUTIME_ID);
    double thread() const { return read(CLOCK_THREAD_CPUTIME_ID) - thread0; }
    double process() const { return read(CLOCK_PROCESS_CPUTIME_ID) - process0; }
};

// Milliseconds between progress events: the cost of each asset as the run sees it.
struct Gaps {
    std::vector<double> ms;
    double percentile(double p) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> v = ms;
        const auto at = v.begin() + std::ptrdiff_t(p * double(v.size() - 1));
        std::nth_element(v.begin(), at, v.end());
        return *at;
    }
    // Longer than this an asset has waited on something besides its own work (a delayed ACK, a
    // frame): the work itself takes a few ms.
    double shareAbove(double limit) const
    {
        return ms.empty() ? 0 : double(std::count_if(ms.begin(), ms.end(), [&](double m) { return m >= limit; })) / double(ms.size());
    }
};


void waitOr(const std::function<bool()> &pred, int ms, const QString &what)
{
    if (!waitUntil(pred, ms))
        die(what);
}



int cardTotal(DashboardController *dashboard, const QString &projectId)
{
    const FandomCardsModel *cards = dashboard->fandomCards();
    for (int row = 0; row < cards->rowCount(); ++row) {
        const QModelIndex at = cards->index(row);
        if (at.data(FandomCardsModel::ProjectIdRole).toString() == projectId)
            return at.data(FandomCardsModel::TotalRole).toInt();
    }
    return 0;
}

void signIn(RunningApp &run)
{
    waitOr([&] { return run.app() || !run.startupError().isEmpty(); }, 30000, QStringLiteral("start-up did not finish"));
    if (!run.startupError().isEmpty())
        die(run.startupError());
    waitOr([&] { return run.app()->screen() != KolvexIpfsApp::Screen::Waiting; }, 20000, QStringLiteral("no first screen"));
    waitOr([&] { return run.has(QStringLiteral("emailField")); }, 10000, QStringLiteral("no login screen"));
    run.clickItem(QStringLiteral("emailField"));
    typeText(run.window(), kEmail);
    run.clickItem(QStringLiteral("passwordField"));
    typeText(run.window(), kPassword);
    run.clickItem(QStringLiteral("signInButton"));
    waitOr([&] { return run.app()->screen() == KolvexIpfsApp::Screen::Dashboard; }, 30000,
           QStringLiteral("the sign-in did not reach the dashboard"));
}

struct AppFigures {
    int pinned = 0;
    int progressEvents = 0;
    double seconds = 0;       // press to the end of the run
    double firstEvent = 0;    // press to the first progress event (enqueue, reading the rows)
    int assetsShown = 0;      // assets the progress events covered (several per event when they come faster than frames)
    int frames = 0;           // frames the window rendered during the run
    double frameSeconds = 0;  // main-thread time spent in them (polish, sync, render)
    double threadCpu = 0;     // CPU seconds of the event loop's thread during the run
    double processCpu = 0;    // and of the whole process (its HTTP and database threads too)
    Gaps gaps;
    QList<Pin> pipelineSecondHalf;  // the queued rows the pipeline side runs after the app
};

// The same assets, pending in a database of their own, through the pipeline with nothing on
// screen, against a fresh fake-kubo. It runs in two halves, one before the app's run and one after,
// so that a load that drifts during the run (the machine is shared) weighs on both sides alike.
class PipelineSide {
public:
    explicit PipelineSide(const QString &dbPath)
    {
        if (!m_kubo.ready())
            die(QStringLiteral("fake-kubo: ") + m_kubo.failure());
        m_database = wait(Database::open(dbPath));
        m_service = std::make_unique<PinService>(*m_database, m_kubo.apiUrl());
    }

    void run(const QList<Pin> &assets)
    {
        for (const Pin &row : assets) {
            Pin pin;
            pin.nftId = row.nftId;
            pin.assetUrl = row.assetUrl;
            pin.cid = row.cid;
            wait(m_service->repository.upsert(pin));
        }
        int pinned = 0;
        QElapsedTimer clock;
        QElapsedTimer sinceEvent;
        clock.start();
        const CpuClock cpu;
        ProfiledPhase().start("pipeline");
        auto stream = [&]() -> QCoro::Task<> {
            auto progress = m_service->pinAllPendingWithProgress([] { return false; });
            for (auto it = co_await progress.begin(); it != progress.end(); co_await ++it) {
                if (pinned > 0)
                    gaps.ms.push_back(sinceEvent.nsecsElapsed() / 1e6);
                sinceEvent.start();
                if ((*it).pin.status == PinStatus::pinned)
                    ++pinned;
            }
        };
        wait(stream());
        seconds += clock.nsecsElapsed() / 1e9;
        threadCpu += cpu.thread();
        processCpu += cpu.process();
        ProfiledPhase().stop("pipeline");
        if (pinned != assets.size())
            die(QStringLiteral("pipeline: %1 of %2 pinned").arg(pinned).arg(assets.size()));
        this->pinned += pinned;
    }

    int pinned = 0;
    double seconds = 0;
    double threadCpu = 0;
    double processCpu = 0;
    Gaps gaps;

private:
    KuboPeer m_kubo;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<PinService> m_service;
};

AppFigures runApp(const ServiceOptions &options, PipelineSide &pipeline)
{
    AppFigures figures;
    RunningApp run(options);
    signIn(run);
    waitOr([&] { return run.dashboard() && run.dashboard()->view() == DashboardController::View::Dashboard; }, 30000,
           QStringLiteral("no dashboard view"));
    DashboardController *dashboard = run.dashboard();
    waitOr([&] {
        for (const QString &id : kFandoms) {
            if (cardTotal(dashboard, id) == 0)
                return false;
        }
        return true;
    }, 60000, QStringLiteral("the seeded fandoms did not all show their assets"));
    waitOr([&] { return run.kubo()->status() == KuboService::KuboStatus::Ready; }, 60000,
           QStringLiteral("daemon not ready: ") + run.kubo()->errorMessage());
    // The help shown on a first run over the dashboard.
    waitOr([&] { return run.has(QStringLiteral("gotItButton")); }, 10000, QStringLiteral("no first-run help"));
    run.clickItem(QStringLiteral("gotItButton"));
    waitOr([&] { return !run.has(QStringLiteral("gotItButton")); }, 10000, QStringLiteral("the help stayed"));
    PinRunController *pinRun = dashboard->pinRun();
    waitOr([&] { return pinRun->pinAllEnabled(); }, 30000, QStringLiteral("Pin All stayed disabled"));

    // The rows the app queued on loading, for the pipeline side: its first half now.
    QList<Pin> pending;
    for (const Pin &pin : run.pinRows()) {
        if (pin.status == PinStatus::pending)
            pending.append(pin);
    }
    if (pending.isEmpty())
        die(QStringLiteral("the app queued nothing"));
    figures.pipelineSecondHalf = pending.mid(pending.size() / 2);
    pipeline.run(pending.first(pending.size() / 2));

    QElapsedTimer clock;
    std::optional<CpuClock> cpu;
    QElapsedTimer sinceEvent;
    bool started = false;
    bool ended = false;
    int lastDone = 0;
    QObject::connect(pinRun, &PinRunController::progressChanged, pinRun, [&] {
        if (!started || pinRun->done() == 0 || pinRun->done() == lastDone)
            return;
        figures.assetsShown = pinRun->done();
        lastDone = pinRun->done();
        if (figures.progressEvents++ == 0)
            figures.firstEvent = clock.nsecsElapsed() / 1e9;
        else
            figures.gaps.ms.push_back(sinceEvent.nsecsElapsed() / 1e6);
        sinceEvent.start();
    });
    QObject::connect(pinRun, &PinRunController::stateChanged, pinRun, [&] {
        if (started && !ended && !pinRun->pinningAll()) {
            figures.seconds = clock.nsecsElapsed() / 1e9;
            figures.threadCpu = cpu->thread();
            figures.processCpu = cpu->process();
            ended = true;
        }
    });
    // What the screens cost is mostly their frames: how many there were and how long they took.
    QElapsedTimer frameClock;
    QObject::connect(run.window(), &QQuickWindow::afterAnimating, pinRun, [&] {
        if (started && !ended)
            frameClock.start();
    }, Qt::DirectConnection);
    QObject::connect(run.window(), &QQuickWindow::frameSwapped, pinRun, [&] {
        if (started && !ended && frameClock.isValid()) {
            ++figures.frames;
            figures.frameSeconds += frameClock.nsecsElapsed() / 1e9;
            frameClock.invalidate();
        }
    }, Qt::DirectConnection);
    QQuickItem *button = run.item(QStringLiteral("pinAllButton"));
    if (!button)
        die(QStringLiteral("no Pin All button"));
    settle(run.window());
    std::fprintf(g_out, "Pressing Pin All (%lld rows queued)...\n", static_cast<long long>(pending.size()));
    std::fflush(g_out);
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    started = true;
    ProfiledPhase().start("app");
    clock.start();
    cpu.emplace();
    QTest::mouseClick(run.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    if (!pinRun->pinningAll())
        die(QStringLiteral("the press did not start a run"));
    // The run goes on in an event loop as in the app's own (waitUntil's polling, a 2 ms sleep
    // between passes, would hold up every step of every asset). More assets than the question's
    // threshold: the user answers yes, and its time counts too.
    if (!ended) {
        QEventLoop loop;
        QObject::connect(pinRun, &PinRunController::stateChanged, &loop, [&] {
            if (ended)
                loop.quit();
        });
        QTimer askWatch;
        askWatch.setInterval(50);
        QObject::connect(&askWatch, &QTimer::timeout, &loop, [&] {
            if (pinRun->total() > 0) {
                askWatch.stop();
            } else if (run.has(QStringLiteral("confirmOk"))) {
                askWatch.stop();
                run.clickItem(QStringLiteral("confirmOk"));
            }
        });
        askWatch.start();
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ProfiledPhase().stop("app");
    if (!ended)
        die(QStringLiteral("the run did not end"));

    const QList<Pin> rows = run.pinRows();
    for (const Pin &pin : rows) {
        if (pin.status == PinStatus::pinned)
            ++figures.pinned;
    }
    if (figures.pinned != rows.size())
        die(QStringLiteral("the run pinned %1 of %2 rows; toast: %3")
                .arg(figures.pinned)
                .arg(rows.size())
                .arg(dashboard->toaster()->message()));
    return figures;
}

}  // namespace

int runBench();

int main(int argc, char **argv)
{
    limitAllocatorArenas();  // as the app's main() does first
    g_benchName = QStringLiteral("bench_app_pin_all");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kolvex IPFS"));
    initAppVersion();
    ui::loadFonts();
    try {
        return runBench();
    } catch (const BenchFailure &) {
        return 1;
    }
}

int runBench()
{
    // Every temporary folder (both daemons' repositories, both databases, the app's HOME) goes to
    // tmpfs when there is one: the test daemon syncs every block file, which on a shared disk
    // swings both sides by more than the screens cost and hides the difference.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        qputenv("TMPDIR", "/dev/shm");
    QTemporaryDir state;
    if (!state.isValid())
        die(QStringLiteral("no temporary folder"));
    g_out = redirectAppLog(state);

    const QString source = sourceDir();
    std::fprintf(g_out, "Starting the stack (emulators, platform API peer, nginx)...\n");
    std::fflush(g_out);
    SignInPeers peers(state);
    ScriptService &firestore = peers.firestore;
    ScriptService &auth = peers.auth;
    NodePeer &platformApi = peers.platformApi;
    PictureServer cdn;
    if (!cdn.ready())
        die(QStringLiteral("nginx: ") + cdn.failure());

    QProcess seed;
    seed.setProcessChannelMode(QProcess::MergedChannels);
    seed.start(QStringLiteral("python3"),
               {source + QStringLiteral("/scripts/seed_demo.py"), QStringLiteral("--firestore"), firestore.host(),
                QStringLiteral("--cdn"), cdn.url(), QStringLiteral("--pictures-dir"), cdn.root(),
                QStringLiteral("--painter"), binPath(QStringLiteral("fake-cdn")), QStringLiteral("--owner"), kOwner,
                QStringLiteral("--scale"), QString::number(kScale)});
    if (!seed.waitForFinished(300000) || seed.exitStatus() != QProcess::NormalExit || seed.exitCode() != 0)
        die(QStringLiteral("seeding failed: ") + QString::fromUtf8(seed.readAll()));

    // The app finds its daemon on PATH under the name a user's install has.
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
    // No keyring: the sign-in is not remembered, and the user's own is never touched.
    set("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=/nonexistent/kolvex-bench-bus"));

    ServiceOptions options;
    options.kubo.apiPort = ports.at(0);
    options.kubo.gatewayPort = ports.at(1);
    options.kubo.swarmPort = ports.at(2);
    options.apiBaseUrl = platformApi.baseUrl();

    std::fprintf(g_out, "Signing in and pressing Pin All in the app...\n");
    std::fflush(g_out);
    PipelineSide pipeline(state.filePath(QStringLiteral("pipeline.db")));
    const AppFigures app_ = runApp(options, pipeline);
    pipeline.run(app_.pipelineSecondHalf);
    const double appRate = app_.pinned / app_.seconds;
    const double pipelineRate = pipeline.pinned / pipeline.seconds;
    const double ratio = appRate / pipelineRate;
    const Gaps &pipelineGaps = pipeline.gaps;
    const double pipelineSeconds = pipeline.seconds;

    std::fprintf(g_out, "Pin All of %d assets (demo seed x%d, pictures from nginx, fake-kubo as the daemon)\n",
                 app_.pinned, kScale);
    std::fprintf(g_out, "  in the running app          %8.1f assets/s  (%.3f s from the press; first progress after %.3f s; "
                        "%d progress events)\n",
                 appRate, app_.seconds, app_.firstEvent, app_.progressEvents);
    std::fprintf(g_out, "  the app's screens: %d progress updates shown for %d assets, %d frames rendered in %.3f s of the run\n",
                 app_.progressEvents, app_.assetsShown, app_.frames, app_.frameSeconds);
    std::fprintf(g_out, "  CPU per asset: the event loop's thread %.3f ms (the pipeline's %.3f ms), the process %.3f ms (the pipeline's %.3f ms)\n",
                 app_.threadCpu * 1e3 / app_.pinned, pipeline.threadCpu * 1e3 / pipeline.pinned,
                 app_.processCpu * 1e3 / app_.pinned, pipeline.processCpu * 1e3 / pipeline.pinned);
    std::fprintf(g_out, "  pinAllPendingWithProgress   %8.1f assets/s  (%d assets in %.3f s, no screen; half before the app's run, half after)\n",
                 pipelineRate, pipeline.pinned, pipelineSeconds);
    // A stall of the size of a delayed ACK (about 40 ms) lands in the 30-50 ms column.
    // The app's gaps are between the progress updates its screens show (at most one a frame).
    std::fprintf(g_out, "  between progress events, ms              median    p90   share <10 / 10-20 / 20-30 / 30-50 / >=50 ms\n");
    for (const auto &[name, gaps] : {std::pair{"app", &app_.gaps}, std::pair{"pipeline", &pipelineGaps}}) {
        const double a = gaps->shareAbove(10), b = gaps->shareAbove(20), c = gaps->shareAbove(30), d = gaps->shareAbove(50);
        std::fprintf(g_out, "    %-37s %6.2f %6.2f   %5.1f / %5.1f / %5.1f / %5.1f / %5.1f %%\n", name, gaps->percentile(0.5),
                     gaps->percentile(0.9), (1 - a) * 100, (a - b) * 100, (b - c) * 100, (c - d) * 100, d * 100);
    }
    std::fprintf(g_out, "[goal] Pin All in the running app, %d assets | %.2fx the pipeline (%.1f assets/s) | >= %.2fx pipeline | %s\n",
                 app_.pinned, ratio, pipelineRate, kGoalRatio, ratio >= kGoalRatio ? "met" : "MISSED");
    std::fflush(g_out);
    return 0;
}
