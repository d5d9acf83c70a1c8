// Export of 100 assets of 1 MiB (each a DAG of five blocks) from fake-kubo on loopback, beside a
// plain dag/export loop over the same CIDs in the same run: one request after the other through
// the app's HTTP layer, each CAR read whole into memory and dropped. The app's path streams each
// CAR into a temporary file, re-hashes every block, checks the DAG whole, takes the file's
// SHA-256 and renames it into place; the difference between the two figures is that work.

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

#include <cstdio>

#include "ipfs/node_api.h"
#include "archive/car_export.h"
#include "archive/car_file.h"
#include "net/http.h"
#include "pinning/pin_http_client.h"
#include "pinning/pin_service.h"

using namespace kolvex;

namespace {

constexpr int kAssets = 100;
constexpr int kAssetBytes = 1024 * 1024;

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_export: %s\n", qPrintable(message));
    std::exit(1);
}

// The API port the daemon bound on /tcp/0, from the line it prints as the real daemon does.
quint16 apiPortIn(const QByteArray &output)
{
    static const QRegularExpression line(QStringLiteral("^RPC API server listening on /ip4/127\\.0\\.0\\.1/tcp/(\\d+)$"),
                                         QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(output)).captured(1).toUShort();
}

// tmpfs when there is one: both sides then measure the daemon and the client, not the disk.
QString scratchParent()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

struct Daemon {
    QTemporaryDir home{scratchParent() + QStringLiteral("/kolvex-bench-XXXXXX")};
    QProcess process;
    quint16 apiPort = 0;

    ~Daemon()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(3000);
        }
    }

    void start(const QString &binDir)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("IPFS_PATH", home.filePath(".ipfs"));
        QProcess init;
        init.setProcessEnvironment(env);
        init.start(binDir + "/fake-kubo", {"init"});
        if (!init.waitForFinished(20000) || init.exitCode() != 0)
            die("fake-kubo init failed");
        QFile file(home.filePath(".ipfs/config"));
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
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(binDir + "/fake-kubo", {"daemon"});
        QByteArray seen;
        QElapsedTimer t;
        t.start();
        while (!seen.contains("Daemon is ready") && t.elapsed() < 20000) {
            process.waitForReadyRead(100);
            seen += process.readAll();
        }
        if (!seen.contains("Daemon is ready"))
            die("fake-kubo not ready: " + QString::fromUtf8(seen));
        apiPort = apiPortIn(seen);
    }

    QUrl api() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(apiPort)); }
};

QByteArray assetBytes(int i)
{
    QByteArray bytes(kAssetBytes, Qt::Uninitialized);
    quint64 state = 0x9e3779b97f4a7c15ULL * quint64(i + 1);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        bytes[k] = char(state >> 56);
    }
    return bytes;
}

double mbPerSecond(qint64 bytes, qint64 ns)
{
    return ns <= 0 ? 0 : (double(bytes) / 1e6) / (double(ns) / 1e9);
}

QCoro::Task<> run(const Daemon &daemon)
{
    NodeApi node(daemon.api());
    QStringList cids;
    for (int i = 0; i < kAssets; ++i)
        cids << co_await node.add(QStringLiteral("%1.bin").arg(i), assetBytes(i));

    // The plain loop, twice: the first pass warms the daemon's file cache for both sides.
    qint64 plainBytes = 0;
    qint64 plainNs = 0;
    for (int pass = 0; pass < 2; ++pass) {
        plainBytes = 0;
        QElapsedTimer t;
        t.start();
        for (const QString &cid : std::as_const(cids)) {
            const QUrl url(daemon.api().toString() + "/api/v0/dag/export?arg=" + cid);
            const net::Response answer = co_await net::send(net::Request::post(url, "application/octet-stream", {}));
            if (!answer.succeeded())
                die("dag/export failed");
            plainBytes += answer.body.size();
        }
        plainNs = t.nsecsElapsed();
    }

    QTemporaryDir out(scratchParent() + QStringLiteral("/kolvex-bench-export-XXXXXX"));
    qint64 appBytes = 0;
    QElapsedTimer t;
    t.start();
    for (const QString &cid : std::as_const(cids)) {
        const CarExport exported = co_await exportCarFile(node, cid, QDir(out.path()));
        if (!exported.failure.isEmpty())
            die("export failed: " + exported.failure);
        appBytes += exported.size;
    }
    const qint64 appNs = t.nsecsElapsed();
    if (appBytes != plainBytes)
        die(QStringLiteral("the two sides read different bytes: %1 and %2").arg(appBytes).arg(plainBytes));

    // The app side's own work, once more on the written files: where its time goes.
    qint64 checkNs = 0;
    qint64 digestNs = 0;
    for (const QString &name : QDir(out.path()).entryList({QStringLiteral("*.car")}, QDir::Files)) {
        const QString path = QDir(out.path()).filePath(name);
        t.restart();
        if (!checkCarFile(path).ok)
            die("a written CAR does not pass the check: " + name);
        checkNs += t.nsecsElapsed();
        t.restart();
        if (fileSha256(path).isEmpty())
            die("no SHA-256 of " + name);
        digestNs += t.nsecsElapsed();
    }

    std::printf("bench_export: %d CARs, %.1f MB each side\n", kAssets, double(appBytes) / 1e6);
    std::printf("  plain dag/export loop (into memory): %8.1f MB/s  %7.1f ms\n", mbPerSecond(plainBytes, plainNs),
                double(plainNs) / 1e6);
    std::printf("  app export (file, check, sha256):    %8.1f MB/s  %7.1f ms\n", mbPerSecond(appBytes, appNs),
                double(appNs) / 1e6);
    std::printf("    of which: CAR check (re-hash every block) %.1f ms, file SHA-256 %.1f ms\n", double(checkNs) / 1e6,
                double(digestNs) / 1e6);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Daemon daemon;
    daemon.start(QCoreApplication::applicationDirPath());
    QCoro::waitFor(run(daemon));
    return 0;
}
