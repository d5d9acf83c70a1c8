// Pin All of 500 assets of 100 KiB from fake-cdn into fake-kubo on loopback, beside a baseline in
// the same run: the same GET + add sequence, one asset at a time, through the app's own HTTP client
// (same manager, keep-alive connections, timers, multipart body and reply handling), without any
// table work. Every asset has a URL of its own, so each add does fresh work. The pipeline
// downloads the next asset while the daemon adds the current one; the baseline does neither
// side's work during the other's, so the ratio shows what the overlap gains.
//
// Qt's HTTP sockets keep Nagle on and upload in 16 KiB writes, so the tail of an add body can wait
// for the daemon's delayed ACK (about 40 ms). The client turns Nagle off on its kept-alive
// connections to the daemon after each add; the share of assets that still took 30 ms or more is
// printed beside the totals, with the per-asset medians, so a return of the stall shows at once.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QCoroTask>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "pinning/pin_http_client.h"
#include "pinning/pin_service.h"
#include "store/database.h"

using namespace kolvex;

namespace {

constexpr int kAssets = 500;
constexpr int kAssetBytes = 100 * 1024;
// Pin All against the baseline, both measured in this run.
constexpr double kGoalRatio = 1.0;
// Pin All with the CDN 50 ms away against the one-download-at-a-time pipeline, in the same run.
constexpr int kFarDelayMs = 50;
constexpr double kFarGoalRatio = 5.0;

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_pin_all: %s\n", qPrintable(message));
    std::exit(1);
}

// The API port the daemon bound on /tcp/0, from the line it prints as the real daemon does.
quint16 apiPortIn(const QByteArray &output)
{
    static const QRegularExpression line(QStringLiteral("^RPC API server listening on /ip4/127\\.0\\.0\\.1/tcp/(\\d+)$"),
                                         QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(output)).captured(1).toUShort();
}

bool waitForLine(QProcess &p, const QByteArray &text, QByteArray &seen, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!seen.contains(text) && t.elapsed() < ms) {
        p.waitForReadyRead(100);
        seen += p.readAll();
    }
    return seen.contains(text);
}

// The daemon's repository goes to tmpfs when there is one: the test daemon syncs every block
// file to disk, which on a shared disk would bound both sides alike and hide the difference.
QString repoParent()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

struct Peers {
    QTemporaryDir kuboHome{repoParent() + QStringLiteral("/kolvex-bench-XXXXXX")};
    QProcess kubo;
    QProcess cdn;
    quint16 apiPort = 0;
    quint16 cdnPort = 0;
    // Milliseconds the CDN waits before each answer: a CDN that is not on this machine.
    int cdnDelayMs = 0;

    ~Peers()
    {
        for (QProcess *p : {&kubo, &cdn}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    void start(const QString &binDir)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", kuboHome.path());
        env.insert("IPFS_PATH", kuboHome.filePath(".ipfs"));
        QProcess init;
        init.setProcessEnvironment(env);
        init.start(binDir + "/fake-kubo", {"init"});
        if (!init.waitForFinished(20000) || init.exitCode() != 0)
            die("fake-kubo init failed");
        QFile file(kuboHome.filePath(".ipfs/config"));
        if (!file.open(QIODevice::ReadOnly))
            die("no fake-kubo config");
        QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonObject addresses = config["Addresses"].toObject();
        addresses["API"] = QStringLiteral("/ip4/127.0.0.1/tcp/0");
        addresses["Gateway"] = QStringLiteral("/ip4/127.0.0.1/tcp/0");
        config["Addresses"] = addresses;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            die("cannot write fake-kubo config");
        file.write(QJsonDocument(config).toJson());
        file.close();

        kubo.setProcessEnvironment(env);
        kubo.setProcessChannelMode(QProcess::MergedChannels);
        kubo.start(binDir + "/fake-kubo", {"daemon"});
        QByteArray seen;
        if (!waitForLine(kubo, "Daemon is ready", seen, 20000))
            die("fake-kubo not ready: " + QString::fromUtf8(seen));
        apiPort = apiPortIn(seen);

        cdn.setProcessChannelMode(QProcess::MergedChannels);
        cdn.start(binDir + "/fake-cdn", {"--port", "0"});
        seen.clear();
        if (!waitForLine(cdn, "listening on", seen, 20000))
            die("fake-cdn not ready");
        cdnPort = quint16(QString::fromUtf8(seen).trimmed().section(u':', -1).toUInt());
    }

    QString assetUrl(const QString &run, int i) const
    {
        QString url = QStringLiteral("http://127.0.0.1:%1/bench/%2/%3.png?size=%4").arg(cdnPort).arg(run).arg(i).arg(kAssetBytes);
        if (cdnDelayMs > 0)
            url += QStringLiteral("&delay=%1").arg(cdnDelayMs);
        return url;
    }
    QUrl addUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v0/add?cid-version=1").arg(apiPort)); }
};

// Milliseconds per asset of one side of the comparison.
struct Costs {
    std::vector<double> perAsset;
    // The baseline's two steps apart: what the overlap can hide is the shorter one.
    std::vector<double> gets;
    std::vector<double> adds;

    static double median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }

    // Longer than this, an asset has waited for a delayed ACK: the work itself takes a few ms.
    static constexpr double kStallMs = 30;

    double stalledShare() const
    {
        const auto stalled = std::count_if(perAsset.begin(), perAsset.end(), [](double ms) { return ms >= kStallMs; });
        return double(stalled) / double(perAsset.size());
    }
    // The median of the assets that did not stall: what the work itself costs.
    double unstalledMedian() const
    {
        std::vector<double> v;
        std::copy_if(perAsset.begin(), perAsset.end(), std::back_inserter(v), [](double ms) { return ms < kStallMs; });
        return median(std::move(v));
    }
};

// The baseline: GET, then add, nothing else. Returns how many assets got a CID back.
QCoro::Task<int> baseline(PinHttpClient &client, const Peers &peers, QString run, int count, Costs *costs)
{
    int ok = 0;
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        t.start();
        const QUrl url(peers.assetUrl(run, i));
        const net::Response download = co_await client.get(url);
        const double got = t.nsecsElapsed() / 1e6;
        const MultipartFile part = multipartFileBody(url.fileName(), download.body);
        net::Request upload = net::Request::post(peers.addUrl(), "multipart/form-data; boundary=" + part.boundary, part.body);
        upload.withLimits(client.limits()).lowDelay = true;
        const net::Response add = co_await net::send(std::move(upload));
        if (add.body.contains("\"Hash\""))
            ++ok;
        if (costs) {
            costs->perAsset.push_back(t.nsecsElapsed() / 1e6);
            costs->gets.push_back(got);
            costs->adds.push_back(costs->perAsset.back() - got);
        }
    }
    co_return ok;
}

QCoro::Task<> seed(PinService &service, const Peers &peers, QString run)
{
    for (int i = 0; i < kAssets; ++i) {
        Pin pin;
        pin.nftId = QStringLiteral("item:%1-%2").arg(run).arg(i);
        pin.assetUrl = peers.assetUrl(run, i);
        co_await service.repository.upsert(pin);
    }
}

// The table work of a run without the network: per asset the pipeline's write and read-back.
QCoro::Task<> tableWork(PinService &service, const Peers &peers, QString run)
{
    for (int i = 0; i < kAssets; ++i) {
        const QString nftId = QStringLiteral("item:%1-%2").arg(run).arg(i);
        const QString url = peers.assetUrl(run, i);
        co_await service.repository.updateStatus(nftId, url, PinStatus::pinned);
        const std::optional<Pin> after = co_await service.repository.getOne(nftId, url);
        if (!after)
            die(QStringLiteral("row %1 went missing").arg(nftId));
    }
}

// Per-asset costs are the times between progress events (the first includes reading the table).
QCoro::Task<int> pipeline(PinService &service, Costs &costs)
{
    int pinned = 0;
    QElapsedTimer t;
    t.start();
    auto stream = service.pinAllPendingWithProgress([] { return false; });
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        costs.perAsset.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        if ((*it).pin.status == PinStatus::pinned)
            ++pinned;
    }
    co_return pinned;
}

// One side-by-side measurement: the baseline half before and half after the Pin All run, so a
// load that drifts during the run (the machine is shared) weighs on both sides alike.
struct Measured {
    Costs baselineCosts;
    Costs pipelineCosts;
    double baselineSeconds = 0;
    double pipelineSeconds = 0;
    double tableSeconds = 0;

    double ratio() const { return baselineSeconds / pipelineSeconds; }
    void print() const
    {
        std::printf("  baseline GET + add only     %8.1f assets/s  (%.3f s)\n", kAssets / baselineSeconds, baselineSeconds);
        std::printf("  pinAllPendingWithProgress   %8.1f assets/s  (%.3f s)\n", kAssets / pipelineSeconds, pipelineSeconds);
        std::printf("  ratio pipeline / baseline   %8.3f   (target >= %.1f)\n", ratio(), kGoalRatio);
        std::printf("  assets of 30 ms or more         baseline %5.1f %%    pipeline %5.1f %%   (add upload waiting "
                    "for a delayed ACK)\n",
                    baselineCosts.stalledShare() * 100, pipelineCosts.stalledShare() * 100);
        const double baselineWork = baselineCosts.unstalledMedian();
        const double pipelineWork = pipelineCosts.unstalledMedian();
        std::printf("  other assets, median            baseline %6.2f ms   pipeline %6.2f ms   ratio %.3f\n",
                    baselineWork, pipelineWork, pipelineWork > 0 ? baselineWork / pipelineWork : 0.0);
        const double getMs = Costs::median(baselineCosts.gets);
        const double addMs = Costs::median(baselineCosts.adds);
        std::printf("  baseline steps, median          GET %6.2f ms   add %6.2f ms   (overlap bound %.2fx: both over "
                    "the longer)\n",
                    getMs, addMs, (getMs + addMs) / std::max({getMs, addMs, 1e-9}));
        std::printf("  table work alone                %6.2f ms per asset (one update, one read back)\n",
                    tableSeconds / kAssets * 1e3);
    }
};

Measured measure(PinService &service, PinHttpClient &client, const Peers &peers, const QString &prefix)
{
    Measured m;
    QElapsedTimer t;
    t.start();
    int ok = QCoro::waitFor(baseline(client, peers, prefix + QStringLiteral("b1"), kAssets / 2, &m.baselineCosts));
    m.baselineSeconds = t.nsecsElapsed() / 1e9;

    // Pending rows are written before the clock starts: only the Pin All run is timed.
    QCoro::waitFor(seed(service, peers, prefix + QStringLiteral("p")));
    t.restart();
    const int pinned = QCoro::waitFor(pipeline(service, m.pipelineCosts));
    m.pipelineSeconds = t.nsecsElapsed() / 1e9;

    t.restart();
    ok += QCoro::waitFor(baseline(client, peers, prefix + QStringLiteral("b2"), kAssets - kAssets / 2, &m.baselineCosts));
    m.baselineSeconds += t.nsecsElapsed() / 1e9;
    // The same rows again, pinned once more: the table work the pipeline adds, on its own.
    t.restart();
    QCoro::waitFor(tableWork(service, peers, prefix + QStringLiteral("p")));
    m.tableSeconds = t.nsecsElapsed() / 1e9;
    if (ok != kAssets)
        die(QStringLiteral("baseline: %1 of %2 added").arg(ok).arg(kAssets));
    if (pinned != kAssets)
        die(QStringLiteral("pipeline: %1 of %2 pinned").arg(pinned).arg(kAssets));
    return m;
}

// One Pin All run over fresh rows with the given downloads per CDN host and adds at the node at
// once; its seconds.
double timedRun(PinService &service, const Peers &peers, const QString &run, int downloadsPerHost, int addsInFlight)
{
    QCoro::waitFor(seed(service, peers, run));
    service.downloadsPerHost = downloadsPerHost;
    service.addsInFlight = addsInFlight;
    Costs costs;
    QElapsedTimer t;
    t.start();
    const int pinned = QCoro::waitFor(pipeline(service, costs));
    const double seconds = t.nsecsElapsed() / 1e9;
    service.downloadsPerHost = CdnPacing::kMostPerHost;
    service.addsInFlight = PinService::kAddsInFlight;
    if (pinned != kAssets)
        die(QStringLiteral("%1: %2 of %3 pinned").arg(run).arg(pinned).arg(kAssets));
    return seconds;
}

// Adds at the node at once, tried side by side to choose the default.
const int kAddCounts[] = {1, 2, 4, 6};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("USERPROFILE");

    Peers peers;
    peers.start(QCoreApplication::applicationDirPath());
    PinService service(*QCoro::waitFor(openAppDatabase()), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(peers.apiPort)));
    // A client of its own, set up as the service's: neither side reuses the other's connections.
    PinHttpClient client(std::chrono::seconds(10), std::chrono::seconds(120));

    // Warm-up: connections, the database file, page cache.
    QCoro::waitFor(baseline(client, peers, "warm", 50, nullptr));

    Measured loopback = measure(service, client, peers, QStringLiteral("l"));
    // The same run with the CDN 5 ms away, as a CDN on the network is: the download then waits
    // rather than computes, which is what the overlap hides on any machine.
    peers.cdnDelayMs = 5;
    Measured remote = measure(service, client, peers, QStringLiteral("r"));

    // Adds at the node at once on loopback, beside each other (not a goal: what chose the default).
    peers.cdnDelayMs = 0;
    std::vector<double> loopAdds;
    for (const int adds : kAddCounts)
        loopAdds.push_back(timedRun(service, peers, QStringLiteral("la%1-").arg(adds), CdnPacing::kMostPerHost, adds));

    // Every CDN answer 50 ms late, as a CDN that far away answers: today's one-in-flight pipeline
    // (one download during the one add) beside the default share per host, with each count of
    // adds at the node at once.
    peers.cdnDelayMs = kFarDelayMs;
    const double farOne = timedRun(service, peers, QStringLiteral("f1-"), 1, 1);
    std::vector<double> farAdds;
    for (const int adds : kAddCounts)
        farAdds.push_back(timedRun(service, peers, QStringLiteral("fa%1-").arg(adds), CdnPacing::kMostPerHost, adds));
    const double farMany = timedRun(service, peers, QStringLiteral("f6-"), CdnPacing::kMostPerHost, PinService::kAddsInFlight);
    const double farRatio = farOne / farMany;

    std::printf("Pin All of %d assets of %d KiB, fake-cdn -> fake-kubo on loopback\n", kAssets, kAssetBytes / 1024);
    loopback.print();
    std::printf("pipeline rate: %.1f assets/s\n", kAssets / loopback.pipelineSeconds);
    std::printf("The same with the CDN answering after 5 ms (not a goal: what the overlap gains when a download waits)\n");
    remote.print();
    std::printf("[goal] Pin All, %d x %d KiB | %.2fx the GET + add baseline (%.1f assets/s) | >= %.1fx baseline | %s\n",
                kAssets, kAssetBytes / 1024, loopback.ratio(), kAssets / loopback.pipelineSeconds, kGoalRatio,
                loopback.ratio() >= kGoalRatio ? "met" : "MISSED");
    std::printf("Adds at the node at once (%d downloads per host), assets/s: loopback / CDN %d ms away\n",
                CdnPacing::kMostPerHost, kFarDelayMs);
    for (size_t k = 0; k < std::size(kAddCounts); ++k)
        std::printf("  %d add(s)%s                   %8.1f / %8.1f\n", kAddCounts[k],
                    kAddCounts[k] == PinService::kAddsInFlight ? " (default)" : "          ", kAssets / loopAdds[k],
                    kAssets / farAdds[k]);
    std::printf("With every CDN answer %d ms late\n", kFarDelayMs);
    std::printf("  one download, one add at a time  %8.1f assets/s  (%.3f s)\n", kAssets / farOne, farOne);
    std::printf("  %d downloads per host, %d adds    %8.1f assets/s  (%.3f s)\n", CdnPacing::kMostPerHost,
                PinService::kAddsInFlight, kAssets / farMany, farMany);
    std::printf("[goal] Pin All, CDN %d ms away | %.2fx one download at a time (%.1f assets/s) | >= %.1fx | %s\n",
                kFarDelayMs, farRatio, kAssets / farMany, kFarGoalRatio, farRatio >= kFarGoalRatio ? "met" : "MISSED");
    closeAppDatabaseForTesting();
    return 0;
}
