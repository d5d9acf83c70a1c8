// The same pictures pinned two ways on js-ipfs, an IPFS node nobody here wrote, side by side in
// one run: from the CDN (download, then add), and by CID from another js-ipfs node on loopback
// when the CDN answers 404 (the node fetches the blocks over bitswap). Informational: the rate a
// collector's second computer gives beside the CDN's, on this machine.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <QCoroTask>

#include <cstdio>

#include "ipfs/node_api.h"
#include "net/http.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "support/pin_peers.h"
#include "peer_bench_env.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

constexpr int kPictures = 24;
constexpr int kPictureBytes = 300 * 1024;

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_network_fetch: %s\n", qPrintable(message));
    std::exit(1);
}

QCoro::Task<int> pinAll(PinService &service, QSet<QString> keys)
{
    int pinned = 0;
    auto stream = service.pinAllPendingWithProgress([] { return false; }, std::move(keys));
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        pinned += (*it).pin.status == PinStatus::pinned;
    co_return pinned;
}

// One timed Pin All over the pictures, each row's URL with the given query; its seconds.
double run(PinService &service, NodeApi &own, const CdnPeer &cdn, const QStringList &cids, const QString &query,
           PinSource expected)
{
    QSet<QString> keys;
    for (int i = 0; i < kPictures; ++i) {
        Pin pin;
        pin.nftId = QStringLiteral("item:%1").arg(i);
        pin.assetUrl = cdn.url(QStringLiteral("/bench/p%1.png?size=%2%3").arg(i).arg(kPictureBytes).arg(query));
        pin.cid = cids[i];
        keys.insert(pin.pinKey());
        QCoro::waitFor(service.repository.upsert(pin));
    }
    QElapsedTimer t;
    t.start();
    const int pinned = QCoro::waitFor(pinAll(service, keys));
    const double seconds = t.nsecsElapsed() / 1e9;
    if (pinned != kPictures)
        die(QStringLiteral("%1 of %2 pinned").arg(pinned).arg(kPictures));
    for (const Pin &row : QCoro::waitFor(service.repository.getAll())) {
        if (keys.contains(row.pinKey()) && row.source != expected)
            die(QStringLiteral("%1 pinned from the wrong source").arg(row.assetUrl));
    }
    // Unpinned and collected, so the next run fetches everything again.
    for (const QString &cid : cids)
        QCoro::waitFor(own.pinRm(cid));
    QCoro::waitFor(own.repoGc());
    QCoro::waitFor(service.repository.resetAll());
    return seconds;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::PeerBenchEnv env(KOLVEX_SOURCE_DIR_DEFAULT);
    if (!jsIpfsInstalled()) {
        std::printf("bench_network_fetch: skipped, js-ipfs is not installed (scripts/install-deps.sh)\n");
        return 0;
    }

    JsIpfsPeer ownPeer;
    JsIpfsPeer otherPeer;
    CdnPeer cdn;
    if (!ownPeer.ready() || !otherPeer.ready() || !cdn.ready())
        die(ownPeer.failure() + otherPeer.failure() + cdn.failure());
    NodeApi own(ownPeer.apiUrl());
    NodeApi other(otherPeer.apiUrl());

    // The other computer holds every picture the CDN serves.
    QStringList cids;
    for (int i = 0; i < kPictures; ++i) {
        const QUrl url(cdn.url(QStringLiteral("/bench/p%1.png?size=%2").arg(i).arg(kPictureBytes)));
        const QByteArray picture = QCoro::waitFor(net::send(net::Request::get(url))).body;
        cids.append(QCoro::waitFor(other.add(QStringLiteral("p%1.png").arg(i), picture)));
    }
    QCoro::waitFor(own.swarmConnect(QCoro::waitFor(other.id()).addresses.value(0)));

    PinService service(*QCoro::waitFor(openAppDatabase()), own);
    // Warm-up: connections, the database file, the node's first bitswap session.
    run(service, own, cdn, cids, QString(), PinSource::cdn);

    const double fromCdn = run(service, own, cdn, cids, QString(), PinSource::cdn);
    const double fromPeer = run(service, own, cdn, cids, QStringLiteral("&status=404"), PinSource::network);
    std::printf("Pin All of %d pictures of %d KiB on js-ipfs, one run\n", kPictures, kPictureBytes / 1024);
    std::printf("  from the CDN (download + add)          %7.1f assets/s  %7.2f MiB/s  (%.3f s)\n", kPictures / fromCdn,
                kPictures * double(kPictureBytes) / (1 << 20) / fromCdn, fromCdn);
    std::printf("  from another node by CID (CDN 404)     %7.1f assets/s  %7.2f MiB/s  (%.3f s)\n", kPictures / fromPeer,
                kPictures * double(kPictureBytes) / (1 << 20) / fromPeer, fromPeer);
    std::printf("  peer / CDN                             %7.2fx\n", fromCdn / fromPeer);
    closeAppDatabaseForTesting();
    return 0;
}
