// Replication of a 20,000-asset collection to the strict pinning-service double on loopback
// (tests/peers/pinning_service): every asset requested once, then its status checked until the
// double has pinned it (queued 2 s, pinning 3 s after each request, as a busy service). Figures:
// the time until all are pinned, and the requests per asset, status checks apart.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>

#include "net/http.h"
#include "replication/replication_engine.h"
#include "store/database.h"

using namespace kolvex;

namespace {

constexpr int kAssets = 20000;

QString cidOf(int i)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    QString digits;
    quint64 v = quint64(i);
    do {
        digits.prepend(QChar::fromLatin1(alphabet[v % 32]));
        v /= 32;
    } while (v > 0);
    return QStringLiteral("bafkrei") + QString(52 - digits.size(), u'q') + digits;
}

template <typename T>
T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    auto runner = [&]() -> QCoro::Task<> {
        result.emplace(co_await std::move(task));
        loop.quit();
    };
    runner();
    if (!result)
        loop.exec();
    return std::move(*result);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QProcess peer;
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start(QStringLiteral("node"),
               {QStringLiteral(KOLVEX_SOURCE_DIR "/tests/peers/pinning_service/pinning_service_peer.mjs"),
                QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--queued-ms"), QStringLiteral("2000"),
                QStringLiteral("--pinning-ms"), QStringLiteral("3000")});
    QString output;
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    while (!listening.match(output).hasMatch()) {
        if (!peer.waitForReadyRead(20000)) {
            std::fprintf(stderr, "the pinning service double did not start: %s\n", qPrintable(output));
            return 1;
        }
        output += QString::fromUtf8(peer.readAll());
    }
    const QUrl endpoint(QStringLiteral("http://127.0.0.1:%1").arg(listening.match(output).captured(1)));

    QTemporaryDir dir;
    auto db = runTask(Database::open(dir.filePath(QStringLiteral("kolvex_ipfs.db"))));
    ReplicationEngine::Options options;
    options.policy.pendingFirst = std::chrono::seconds(5);
    options.policy.coalesce = std::chrono::seconds(5);
    options.postBatch = 500;
    ReplicationEngine engine(QStringLiteral("bench"), QStringLiteral("Double"),
                             std::make_unique<PinningServiceApi>(endpoint, QStringLiteral("secret-token")),
                             RemotePinRepository(*db), options);
    QList<ReplicaAsset> assets;
    for (int i = 0; i < kAssets; ++i)
        assets.append({QStringLiteral("item:%1").arg(i), QStringLiteral("https://cdn.example/%1.png").arg(i), cidOf(i),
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

    net::Request request = net::Request::get(QUrl(endpoint.toString() + QStringLiteral("/_control/requests")));
    request.limits.response = std::chrono::seconds(60);
    const net::Response answer = runTask(net::send(request));
    int status = 0, posts = 0, other = 0;
    for (const QJsonValue &r : QJsonDocument::fromJson(answer.body).array()) {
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
    peer.kill();
    peer.waitForFinished(3000);
    return 0;
}
