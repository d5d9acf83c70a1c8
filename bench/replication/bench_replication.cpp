// Replication of a 20,000-asset collection to the strict pinning-service double on loopback
// (tests/peers/pinning_service): every asset requested once, then its status checked until the
// double has pinned it (queued 2 s, pinning 3 s after each request, as a busy service). Figures:
// the time until all are pinned, and the requests per asset, status checks apart.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>

#include "net/http.h"
#include "replication/replication_engine.h"
#include "store/database.h"
#include "support/pinning_service_peers.h"

using namespace kolvex;

namespace {

constexpr int kAssets = 20000;

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("KOLVEX_SOURCE_DIR"))
        qputenv("KOLVEX_SOURCE_DIR", KOLVEX_SOURCE_DIR);
    // The strict double, its pins moving from queued to pinning after 2 s and to pinned after 3 s.
    test::PinningServicePeer peer({QStringLiteral("--queued-ms"), QStringLiteral("2000"), QStringLiteral("--pinning-ms"),
                                   QStringLiteral("3000")});
    const QUrl endpoint = peer.endpoint();

    QTemporaryDir dir;
    auto db = QCoro::waitFor(Database::open(dir.filePath(QStringLiteral("kolvex_ipfs.db"))));
    ReplicationEngine::Options options;
    options.policy.pendingFirst = std::chrono::seconds(5);
    options.policy.coalesce = std::chrono::seconds(5);
    options.postBatch = 500;
    ReplicationEngine engine(QStringLiteral("bench"), QStringLiteral("Double"),
                             std::make_unique<PinningServiceApi>(endpoint, QStringLiteral("secret-token")),
                             RemotePinRepository(*db), options);
    QList<ReplicaAsset> assets;
    for (int i = 0; i < kAssets; ++i)
        assets.append({QStringLiteral("item:%1").arg(i), QStringLiteral("https://cdn.example/%1.png").arg(i), test::fakeCid(i),
                       QStringLiteral("fandom-%1").arg(i % 7), QStringLiteral("Fandom · Set · Item %1").arg(i)});

    QElapsedTimer clock;
    clock.start();
    engine.setCollection(assets);
    engine.start();
    QEventLoop loop;
    QTimer poll;
    qint64 requestedMs = -1;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto rows = engine.rows();
        int pinned = 0;
        int requested = 0;
        for (const RemotePinRow &row : rows) {
            pinned += row.status == RemoteStatus::pinned ? 1 : 0;
            requested += row.requestId.isEmpty() ? 0 : 1;
        }
        if (requestedMs < 0 && requested == kAssets)
            requestedMs = clock.elapsed();
        if (pinned == kAssets || clock.elapsed() > 600000)
            loop.quit();
    });
    poll.start(100);
    loop.exec();
    const double seconds = clock.elapsed() / 1000.0;

    int status = 0, posts = 0, other = 0;
    for (const QJsonValue &r : peer.requests()) {
        const QJsonObject o = r.toObject();
        if (o.value(QStringLiteral("method")).toString() == u"GET")
            ++status;
        else if (o.value(QStringLiteral("method")).toString() == u"POST")
            ++posts;
        else
            ++other;
    }
    int pinned = 0;
    for (const RemotePinRow &row : engine.rows())
        pinned += row.status == RemoteStatus::pinned ? 1 : 0;
    std::printf("replicate %d assets: %d pinned in %.1f s (all requested after %.1f s)\n", kAssets, pinned, seconds,
                requestedMs / 1000.0);
    std::printf("requests: %d POST, %d status (GET /pins), %d other; %.3f requests per asset, %.3f status per asset\n",
                posts, status, other, double(posts + status + other) / kAssets, double(status) / kAssets);
    const double perAsset = double(status) / kAssets;
    std::printf("[goal] replication, %d assets to the strict double | %.3f status requests per asset (%.1f s) | <= 0.3 "
                "per asset | %s\n",
                kAssets, perAsset, seconds, perAsset <= 0.3 && pinned == kAssets ? "met" : "MISSED");
    return 0;
}
