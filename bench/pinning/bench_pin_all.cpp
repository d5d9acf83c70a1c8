// Pin All of 500 assets of 100 KiB from fake-cdn into fake-kubo on loopback, beside a baseline in
// the same run: a minimal client that does only the same GET + add sequence, one asset at a time,
// on persistent connections (same Qt HTTP stack, same multipart body), without any table work.
// Every asset has a URL of its own, so each add does fresh work.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <cstdio>
#include <memory>

#include "pinning/pin_http_client.h"
#include "pinning/pin_service.h"
#include "store/database.h"

using namespace kolvex;

namespace {

constexpr int kAssets = 500;
constexpr int kAssetBytes = 100 * 1024;

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_pin_all: %s\n", qPrintable(message));
    std::exit(1);
}

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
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
        apiPort = freePort();
        QJsonObject addresses = config["Addresses"].toObject();
        addresses["API"] = QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(apiPort);
        addresses["Gateway"] = QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(freePort());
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

        cdn.setProcessChannelMode(QProcess::MergedChannels);
        cdn.start(binDir + "/fake-cdn", {"--port", "0"});
        seen.clear();
        if (!waitForLine(cdn, "listening on", seen, 20000))
            die("fake-cdn not ready");
        cdnPort = quint16(QString::fromUtf8(seen).trimmed().section(u':', -1).toUInt());
    }

    QString assetUrl(const QString &run, int i) const
    {
        return QStringLiteral("http://127.0.0.1:%1/bench/%2/%3.png?size=%4").arg(cdnPort).arg(run).arg(i).arg(kAssetBytes);
    }
    QUrl addUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v0/add?cid-version=1").arg(apiPort)); }
};

// The baseline: GET, then add, nothing else. Returns how many assets got a CID back.
QCoro::Task<int> baseline(QNetworkAccessManager &nam, const Peers &peers, QString run, int count = kAssets)
{
    int ok = 0;
    for (int i = 0; i < count; ++i) {
        const QUrl url(peers.assetUrl(run, i));
        std::unique_ptr<QNetworkReply> get(nam.get(QNetworkRequest(url)));
        co_await get.get();
        const QByteArray bytes = get->readAll();
        const MultipartFile part = multipartFileBody(url.fileName(), bytes);
        QNetworkRequest request(peers.addUrl());
        request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + part.boundary);
        std::unique_ptr<QNetworkReply> add(nam.post(request, part.body));
        co_await add.get();
        if (add->readAll().contains("\"Hash\""))
            ++ok;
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

QCoro::Task<int> pipeline(PinService &service)
{
    int pinned = 0;
    auto stream = service.pinAllPendingWithProgress([] { return false; });
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        if ((*it).pin.status == PinStatus::pinned)
            ++pinned;
    }
    co_return pinned;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("USERPROFILE");

    Peers peers;
    peers.start(QCoreApplication::applicationDirPath());
    PinService service(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(peers.apiPort)));
    QNetworkAccessManager nam;
    QCoro::waitFor(openAppDatabase());

    // Warm-up: connections, the database file, page cache.
    QCoro::waitFor(baseline(nam, peers, "warm", 50));

    // The baseline runs half before and half after the Pin All run, so a load that drifts
    // during the run (the machine is shared) weighs on both sides alike.
    QElapsedTimer t;
    t.start();
    int ok = QCoro::waitFor(baseline(nam, peers, QStringLiteral("b1"), kAssets / 2));
    double baselineSeconds = t.nsecsElapsed() / 1e9;

    // Pending rows are written before the clock starts: only the Pin All run is timed.
    QCoro::waitFor(seed(service, peers, QStringLiteral("p")));
    t.restart();
    const int pinned = QCoro::waitFor(pipeline(service));
    const double pipelineSeconds = t.nsecsElapsed() / 1e9;

    t.restart();
    ok += QCoro::waitFor(baseline(nam, peers, QStringLiteral("b2"), kAssets - kAssets / 2));
    baselineSeconds += t.nsecsElapsed() / 1e9;
    if (ok != kAssets)
        die(QStringLiteral("baseline: %1 of %2 added").arg(ok).arg(kAssets));
    if (pinned != kAssets)
        die(QStringLiteral("pipeline: %1 of %2 pinned").arg(pinned).arg(kAssets));

    std::printf("Pin All of %d assets of %d KiB, fake-cdn -> fake-kubo on loopback\n", kAssets, kAssetBytes / 1024);
    std::printf("  baseline GET + add only     %8.1f assets/s  (%.3f s)\n", kAssets / baselineSeconds, baselineSeconds);
    std::printf("  pinAllPendingWithProgress   %8.1f assets/s  (%.3f s)\n", kAssets / pipelineSeconds, pipelineSeconds);
    std::printf("  ratio pipeline / baseline   %8.3f   (target >= 0.9)\n", baselineSeconds / pipelineSeconds);
    std::printf("  per asset: baseline %.2f ms, pipeline %.2f ms; the difference is the table work "
                "(getAll once, then per asset one update and one getOne, each a hop to the database thread)\n",
                baselineSeconds / kAssets * 1e3, pipelineSeconds / kAssets * 1e3);
    closeAppDatabaseForTesting();
    return 0;
}
