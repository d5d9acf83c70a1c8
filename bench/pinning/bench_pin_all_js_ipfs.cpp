// Pin All into js-ipfs, an IPFS node nobody here wrote, beside a plain add loop into the same node
// in the same run: the loop adds the same kind of pictures (bytes already in memory, one add after
// the other, nothing else), half before and half after the Pin All runs, so a load that drifts
// weighs on both alike. Not a goal for js-ipfs's own speed: a check that the app adds nothing of
// its own. Pin All is also run with each count of adds at the node at once (what the node takes).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <QCoroTask>

#include <cstdio>
#include <iterator>
#include <vector>

#include "ipfs/node_api.h"
#include "net/http.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "support/pin_peers.h"
#include "peer_bench_env.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

constexpr int kAssets = 150;
constexpr int kAssetBytes = 100 * 1024;
constexpr double kGoalRatio = 0.9;
const char kGoalName[] = "Pin All into js-ipfs";

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_pin_all_js_ipfs: %s\n", qPrintable(message));
    std::exit(1);
}

QString assetPath(const QString &run, int i)
{
    return QStringLiteral("/bench/%1/%2.png?size=%3").arg(run).arg(i).arg(kAssetBytes);
}

// The plain loop: one add after the other of pictures fetched beforehand; its seconds.
double addLoop(NodeApi &node, const CdnPeer &cdn, const QString &run, int count)
{
    std::vector<QByteArray> pictures;
    for (int i = 0; i < count; ++i)
        pictures.push_back(QCoro::waitFor(net::send(net::Request::get(QUrl(cdn.url(assetPath(run, i)))))).body);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i)
        QCoro::waitFor(node.add(QStringLiteral("%1.png").arg(i), pictures[size_t(i)]));
    return t.nsecsElapsed() / 1e9;
}

QCoro::Task<int> pinAll(PinService &service, QSet<QString> keys)
{
    int pinned = 0;
    auto stream = service.pinAllPendingWithProgress([] { return false; }, std::move(keys));
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        pinned += (*it).pin.status == PinStatus::pinned;
    co_return pinned;
}

// One Pin All over fresh rows (their pictures on the CDN on loopback); its seconds.
double pinAllRun(PinService &service, const CdnPeer &cdn, const QString &run, int addsInFlight)
{
    QSet<QString> keys;
    for (int i = 0; i < kAssets; ++i) {
        Pin pin;
        pin.nftId = QStringLiteral("item:%1-%2").arg(run).arg(i);
        pin.assetUrl = cdn.url(assetPath(run, i));
        keys.insert(pin.pinKey());
        QCoro::waitFor(service.repository.upsert(pin));
    }
    service.addsInFlight = addsInFlight;
    QElapsedTimer t;
    t.start();
    const int pinned = QCoro::waitFor(pinAll(service, keys));
    const double seconds = t.nsecsElapsed() / 1e9;
    service.addsInFlight = PinService::kAddsInFlight;
    if (pinned != kAssets)
        die(QStringLiteral("%1: %2 of %3 pinned").arg(run).arg(pinned).arg(kAssets));
    return seconds;
}

const int kAddCounts[] = {1, 2, 4, 6};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::PeerBenchEnv env(KOLVEX_SOURCE_DIR_DEFAULT);
    if (!jsIpfsInstalled()) {
        std::printf("bench_pin_all_js_ipfs: js-ipfs is not installed (scripts/install-deps.sh): nothing measured\n");
        std::printf("[goal] %s | not measured: js-ipfs is not installed | >= %.1fx a plain add loop | MISSED\n",
                    kGoalName, kGoalRatio);
        return 0;
    }

    JsIpfsPeer peer;
    CdnPeer cdn;
    if (!peer.ready() || !cdn.ready())
        die(peer.failure() + cdn.failure());
    NodeApi node(peer.apiUrl());
    PinService service(*QCoro::waitFor(openAppDatabase()), node);

    // Warm-up: connections, the database file, the node's first writes.
    addLoop(node, cdn, QStringLiteral("warm-loop"), 20);
    pinAllRun(service, cdn, QStringLiteral("warm-pin"), PinService::kAddsInFlight);

    double loopSeconds = addLoop(node, cdn, QStringLiteral("loop1"), kAssets / 2);
    const double pinSeconds = pinAllRun(service, cdn, QStringLiteral("pin"), PinService::kAddsInFlight);
    std::vector<double> byAdds;
    for (const int adds : kAddCounts)
        byAdds.push_back(pinAllRun(service, cdn, QStringLiteral("adds%1").arg(adds), adds));
    loopSeconds += addLoop(node, cdn, QStringLiteral("loop2"), kAssets - kAssets / 2);
    const double ratio = loopSeconds / pinSeconds;

    std::printf("Pin All of %d pictures of %d KiB from fake-cdn into js-ipfs, one run\n", kAssets, kAssetBytes / 1024);
    std::printf("  plain add loop (bytes in memory)     %7.1f assets/s  (%.3f s)\n", kAssets / loopSeconds, loopSeconds);
    std::printf("  Pin All (%d adds at once, default)   %7.1f assets/s  (%.3f s)\n", PinService::kAddsInFlight,
                kAssets / pinSeconds, pinSeconds);
    for (size_t k = 0; k < std::size(kAddCounts); ++k)
        std::printf("  Pin All, %d add(s) at once            %7.1f assets/s  (%.3f s)\n", kAddCounts[k],
                    kAssets / byAdds[k], byAdds[k]);
    std::printf("[goal] %s | %.2fx a plain add loop (%.1f assets/s) | >= %.1fx | %s\n", kGoalName, ratio,
                kAssets / pinSeconds, kGoalRatio, ratio >= kGoalRatio ? "met" : "MISSED");
    closeAppDatabaseForTesting();
    return 0;
}
