// What a crashed app leaves behind. kolvex-core-host (the app's pinning core: database, daemon
// supervisor, pin service) runs against fake-kubo, found on PATH as `kubo`, and is killed with
// SIGKILL, so no clean-up of its own runs. The next start is made here, in the test process, on
// the same HOME and ports, with the same services.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sqlite3.h>

#include "ipfs/kubo_service.h"
#include "pinning/pin_service.h"
#include "pin_peers.h"
#include "store/database.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

qint64 pidIn(const QString &pidFile)
{
    QFile f(pidFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

// PRAGMA integrity_check on the file, through a connection of its own.
QString integrityOf(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return QStringLiteral("cannot open: ") + error;
    }
    sqlite3_stmt *statement = nullptr;
    QStringList lines;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    } else {
        lines << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return lines.join(u'\n');
}

QCoro::Task<QList<PinProgress>> pinAll(PinService &service)
{
    QList<PinProgress> events;
    auto stream = service.pinAllPendingWithProgress([] { return false; });
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        events.append(*it);
    co_return events;
}

}  // namespace

class TestCrashRecovery : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_bin;
    std::list<ScopedEnv> m_env;
    KuboServiceOptions m_options;
    std::unique_ptr<AppPorts> m_ports;

    QString repo() const { return m_home->file(QStringLiteral(".ipfs")); }
    QString pidFile() const { return repo() + QStringLiteral("/fake-kubo.pid"); }

    // The killed app's environment: this test's HOME, `kubo` on PATH, and the fault switches.
    QStringList hostEnv(const QStringList &extra) const
    {
        return QStringList{"HOME=" + m_home->path(), "IPFS_PATH=" + repo(),
                           "PATH=" + m_bin->path() + ":/usr/bin:/bin"} + extra;
    }

    QStringList hostArgs(const QStringList &extra) const
    {
        return QStringList{"--api-port", QString::number(m_options.apiPort), "--gateway-port",
                           QString::number(m_options.gatewayPort), "--swarm-port",
                           QString::number(m_options.swarmPort)} + extra;
    }

    QUrl apiUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_options.apiPort)); }

    // SIGKILL, then the wait for the process to be gone.
    static void killHard(ChildProcess &host)
    {
        QCOMPARE(::kill(pid_t(host.process().processId()), SIGKILL), 0);
        QVERIFY(waitUntil([&] { return host.process().state() == QProcess::NotRunning; }));
        QCOMPARE(host.process().exitStatus(), QProcess::CrashExit);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_bin = std::make_unique<QTemporaryDir>();
        QVERIFY(QFile::link(binPath("fake-kubo"), m_bin->filePath("kubo")));
        m_options = KuboServiceOptions{};
        m_ports = std::make_unique<AppPorts>();
        QVERIFY(m_ports->ok());
        m_options.apiPort = m_ports->at(0);
        m_options.gatewayPort = m_ports->at(1);
        m_options.swarmPort = m_ports->at(2);
        m_options.bundleDir = QStringLiteral("/nonexistent");
    }

    void cleanup()
    {
        while (!m_env.empty())
            m_env.pop_back();
        m_home.reset();
        m_bin.reset();
        m_ports.reset();
    }

    void killedAppTakesItsDaemonAlong_data()
    {
        QTest::addColumn<QStringList>("daemonEnv");
        QTest::addColumn<QString>("killWhen");
        QTest::newRow("daemon starting") << QStringList{"FAKE_KUBO_READY_DELAY_MS=60000"} << "pid file";
        QTest::newRow("daemon ready") << QStringList{} << "[Host] daemon ready";
    }

    void killedAppTakesItsDaemonAlong()
    {
        QFETCH(QStringList, daemonEnv);
        QFETCH(QString, killWhen);
        ChildProcess host(binPath("kolvex-core-host"), hostArgs({}), hostEnv(daemonEnv));
        if (killWhen == u"pid file")
            QVERIFY2(waitUntil([&] { return alive(pidIn(pidFile())); }), qPrintable(host.output()));
        else
            QVERIFY2(host.waitForOutput(killWhen, 20000), qPrintable(host.output()));
        const qint64 daemon = pidIn(pidFile());
        QVERIFY(alive(daemon));

        // The daemon gets SIGTERM from the kernel. (Its first write to the output pipes the app
        // held may end it by SIGPIPE instead, as it would a real daemon; either way it is gone.)
        killHard(host);
        QVERIFY2(waitUntil([&] { return !alive(daemon); }), "the daemon outlived the killed app");
    }

    void pinAllKilledMidRunRecovers()
    {
        CdnPeer cdn;
        QVERIFY2(cdn.ready(), qPrintable(cdn.failure()));
        const int total = 10;
        QStringList assets;
        for (int i = 0; i < total; ++i)
            assets << QStringLiteral("--asset") << cdn.url(QStringLiteral("/crash/%1.png").arg(i));
        // Slow adds keep the run going long enough to kill it in the middle.
        ChildProcess host(binPath("kolvex-core-host"), hostArgs(assets + QStringList{"--pin-all"}),
                          hostEnv({"FAKE_KUBO_ADD_DELAY_MS=300"}));
        QVERIFY2(host.waitForOutput(QStringLiteral("[Host] pinned 3/%1 pinned").arg(total), 30000), qPrintable(host.output()));
        const qint64 oldDaemon = pidIn(pidFile());
        QVERIFY(alive(oldDaemon));
        killHard(host);
        QVERIFY2(!host.output().contains("[Host] pin all finished"), qPrintable(host.output()));

        // The next start. No daemon of the killed run is left to adopt or to hold the repository.
        QVERIFY2(waitUntil([&] { return !alive(oldDaemon); }), "the daemon outlived the killed app");
        QCOMPARE(integrityOf(m_home->file(".kolvex-ipfs/kolvex_ipfs.db")), QStringLiteral("ok"));

        m_env.emplace_back("IPFS_PATH", repo().toUtf8());
        m_env.emplace_back("PATH", (m_bin->path() + ":/usr/bin:/bin").toUtf8());
        m_env.emplace_back("FAKE_KUBO_ADD_DELAY_MS", std::nullopt);
        KuboService kubo(m_options);
        wait(kubo.start());
        QVERIFY2(kubo.status() == KuboStatus::Ready, qPrintable(kubo.errorMessage()));
        const qint64 newDaemon = pidIn(pidFile());
        QVERIFY(alive(newDaemon));
        QVERIFY(newDaemon != oldDaemon);  // launched, not an adopted leftover

        PinService pins(*wait(openAppDatabase()), apiUrl());
        const QList<Pin> before = wait(pins.repository.getAll());
        QCOMPARE(before.size(), total);
        const QSet<QString> held = pinnedCids(apiUrl());
        int pinnedBefore = 0;
        for (const Pin &pin : before) {
            QVERIFY2(pin.status != PinStatus::error, qPrintable(pin.errorMessage.value_or(QString())));
            if (pin.status != PinStatus::pinned)
                continue;
            ++pinnedBefore;
            QVERIFY2(held.contains(pin.cid), qPrintable(pin.cid + " is marked pinned but the daemon does not hold it"));
        }
        QVERIFY2(pinnedBefore >= 3 && pinnedBefore < total, qPrintable(QString::number(pinnedBefore)));

        // The next Pin All takes the rest.
        const auto events = wait(pinAll(pins));
        QCOMPARE(events.size(), total - pinnedBefore);
        const QList<Pin> after = wait(pins.repository.getAll());
        const QSet<QString> heldAfter = pinnedCids(apiUrl());
        for (const Pin &pin : after) {
            QCOMPARE(pin.status, PinStatus::pinned);
            QVERIFY(heldAfter.contains(pin.cid));
        }
        wait(kubo.stop());
        QVERIFY(waitUntil([&] { return !alive(newDaemon); }));
    }
};

QTEST_GUILESS_MAIN(TestCrashRecovery)
#include "tst_crash_recovery.moc"
