// KuboService against real fake-kubo processes, each test in its own HOME on its own ports.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

#include "http_server.h"
#include "ipfs/kubo_config.h"
#include "ipfs/kubo_service.h"
#include "support/pin_peers.h"
#include "util/log_book.h"
#include "support/test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using namespace std::chrono_literals;

namespace {

bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// A shell wrapper around fake-kubo that reports `version` and logs each run's first argument.
QByteArray wrapper(const QString &version, const QString &runLog = {})
{
    QByteArray script = "#!/bin/sh\n";
    if (!runLog.isEmpty())
        script += "echo \"$1\" >> '" + runLog.toUtf8() + "'\n";
    script += "FAKE_KUBO_VERSION='" + version.toUtf8() + "' exec '" + binPath("fake-kubo").toUtf8() + "' \"$@\"\n";
    return script;
}

}  // namespace

class TestKuboService : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_bundle;
    std::unique_ptr<QTemporaryDir> m_pathDir;
    std::list<ScopedEnv> m_env;
    std::unique_ptr<KuboService> m_service;
    QList<qint64> m_pids;
    std::unique_ptr<AppPorts> m_ports;

    KuboServiceOptions options()
    {
        KuboServiceOptions o;
        o.apiPort = m_ports->at(0);
        o.gatewayPort = m_ports->at(1);
        o.swarmPort = m_ports->at(2);
        o.probeConnectLimit = 1000ms;
        o.probeHeadersLimit = 1000ms;
        o.statsConnectLimit = 2000ms;
        o.versionHeadersLimit = 2000ms;
        o.peersHeadersLimit = 2000ms;
        o.readinessTimeout = 15000ms;
        o.killWait = 2000ms;
        o.bundleDir = m_bundle->path();
        return o;
    }

    void env(const char *name, const std::optional<QByteArray> &value) { m_env.emplace_back(name, value); }

    // The fake in the bundle directory, as a copy of the real executable's path (symlink).
    void installBundled() { QVERIFY(QFile::link(binPath("fake-kubo"), m_bundle->filePath("Resources/kubo"))); }

    KuboService &service(KuboServiceOptions o)
    {
        m_service = std::make_unique<KuboService>(o);
        return *m_service;
    }
    KuboService &service() { return service(options()); }

    QString repo() const { return m_home->file(".ipfs"); }

    // The pid of the daemon running in this test's repository (0 when none wrote one).
    qint64 daemonPid()
    {
        const auto pid = readAll(repo() + "/fake-kubo.pid").toLongLong();
        if (pid > 0 && !m_pids.contains(pid))
            m_pids.append(pid);
        return pid;
    }

    void startAndWait(KuboService &s) { wait(s.start()); }

private slots:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_bundle = std::make_unique<QTemporaryDir>();
        m_pathDir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(m_bundle->filePath("Resources"));
        env("IPFS_PATH", std::nullopt);
        // Only /usr/bin and /bin besides the test's own directories: `which` is found, no real daemon.
        env("PATH", (m_pathDir->path() + ":/usr/bin:/bin").toUtf8());
        for (const char *name : {"FAKE_KUBO_VERSION", "FAKE_KUBO_INIT_FAIL", "FAKE_KUBO_STDERR_LINES",
                                 "FAKE_KUBO_EXIT_BEFORE_READY", "FAKE_KUBO_NEVER_READY", "FAKE_KUBO_READY_DELAY_MS",
                                 "FAKE_KUBO_EXIT_AFTER_READY_MS", "FAKE_KUBO_EXIT_AFTER_READY_CODE",
                                 "FAKE_KUBO_IGNORE_SIGTERM", "FAKE_KUBO_PEERS", "FAKE_KUBO_NEEDS_MIGRATION"})
            env(name, std::nullopt);
        m_pids.clear();
        m_ports = std::make_unique<AppPorts>();
        QVERIFY(m_ports->ok());
    }

    void cleanup()
    {
        daemonPid();
        if (m_service) {
            wait(m_service->stop());
            m_service.reset();
        }
        for (const auto pid : std::as_const(m_pids))
            QVERIFY2(waitUntil([&] { return !alive(pid); }, 10000), "a daemon outlived its test");
        while (!m_env.empty())
            m_env.pop_back();  // newest first, so a variable set twice ends as it was
        m_home.reset();
        m_ports.reset();
    }

    void adoptsAnsweringDaemon()
    {
        installBundled();
        auto o = options();
        // A daemon started outside the service, with its own repository, on the service's API port.
        QTemporaryDir otherRepo;
        const QStringList repoEnv{"IPFS_PATH=" + otherRepo.path(), "FAKE_KUBO_VERSION=0.31.0-outside",
                                  "FAKE_KUBO_PEERS=4"};
        ChildProcess init(binPath("fake-kubo"), {"init"}, repoEnv);
        QVERIFY(init.process().waitForFinished(10000));
        // It binds its own ports; the service is then configured with the API port it took.
        QVERIFY(applyConnectionLimits(otherRepo.filePath("config"), kuboConfigValues(0, 0, 0)));
        auto started = startPeer(binPath("fake-kubo"), {"daemon"}, repoEnv, kuboApiLine());
        QVERIFY2(started.port != 0, qPrintable(started.output()));
        ChildProcess &outside = *started.process;
        QVERIFY(outside.waitForOutput("Daemon is ready"));
        o.apiPort = started.port;

        auto &s = service(o);
        QSignalSpy spy(&s, &KuboService::changed);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        QCOMPARE(s.version(), std::optional<QString>("0.31.0-outside"));
        QCOMPARE(s.peerCount(), 4);  // an adopted daemon is polled like a launched one
        QVERIFY(!QFileInfo::exists(repo()));  // nothing initialised, nothing launched
        QCOMPARE(spy.count(), 3);  // starting, ready, statistics

        wait(s.stop());
        QCOMPARE(s.status(), KuboStatus::Idle);
        QCOMPARE(s.version(), std::optional<QString>("0.31.0-outside"));
        QCOMPARE(outside.process().state(), QProcess::Running);
        // shutdown leaves it alone too. A signal sent during shutdown() is pending in the daemon
        // before the first of two requests: the daemon's event loop handles it before it answers
        // the second (and would print the interrupt line and exit).
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        s.shutdown();
        const QUrl version(QStringLiteral("http://127.0.0.1:%1/api/v0/version").arg(o.apiPort));
        QVERIFY(!postAndWait(version).isEmpty());
        QVERIFY(!postAndWait(version).isEmpty());
        QCOMPARE(outside.process().state(), QProcess::Running);
        QVERIFY2(!outside.output().contains("Received interrupt signal"), qPrintable(outside.output()));
    }

    // A daemon that goes away is noticed, adopted or launched: by failed polls, or at once when a
    // pin meets a refused connection. Start then finds one again.
    void daemonThatGoesAwayTurnsIdle_data()
    {
        QTest::addColumn<bool>("adopted");
        QTest::addColumn<bool>("reported");
        QTest::newRow("adopted, polls fail") << true << false;
        QTest::newRow("adopted, a pin is refused") << true << true;
        QTest::newRow("launched and hung, polls fail") << false << false;
    }

    void daemonThatGoesAwayTurnsIdle()
    {
        QFETCH(bool, adopted);
        QFETCH(bool, reported);
        auto o = options();
        o.pollInterval = 300ms;
        o.statsConnectLimit = 300ms;
        o.versionHeadersLimit = 300ms;
        QTemporaryDir otherRepo;
        const QStringList repoEnv{"IPFS_PATH=" + otherRepo.path()};
        std::unique_ptr<ChildProcess> outside;
        if (adopted) {
            ChildProcess init(binPath("fake-kubo"), {"init"}, repoEnv);
            QVERIFY(init.process().waitForFinished(10000));
            // The API on the service's reserved port, since one comes back on that same port below.
            QVERIFY(applyConnectionLimits(otherRepo.filePath("config"), kuboConfigValues(o.apiPort, 0, 0)));
            outside = std::make_unique<ChildProcess>(binPath("fake-kubo"), QStringList{"daemon"}, repoEnv);
            QVERIFY(outside->waitForOutput("Daemon is ready"));
        } else {
            installBundled();
        }
        auto &s = service(o);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        const qint64 pid = adopted ? outside->process().processId() : daemonPid();
        QVERIFY(pid > 0);

        if (adopted) {
            ::kill(pid_t(pid), SIGKILL);
            if (reported) {
                s.reportUnreachable(QStringLiteral("HttpException [connection error]: Connection refused"));
                QCOMPARE(s.status(), KuboStatus::Idle);  // at once, before any poll could have failed
            }
        } else {
            ::kill(pid_t(pid), SIGSTOP);  // hung: the process runs, the API never answers
        }
        QVERIFY(waitUntil([&] { return s.status() == KuboStatus::Idle; }, 10000));
        QVERIFY2(!s.errorMessage().isEmpty(), "the panel keeps why the daemon went");
        QCOMPARE(s.peerCount(), 0);
        if (!adopted) {
            // The hung daemon the service launched is ended, not left holding the repository.
            ::kill(pid_t(pid), SIGCONT);
            QVERIFY(waitUntil([&] { return !alive(pid); }, 10000));
        }

        // One comes back on the port: Start adopts (or launches) it again.
        if (adopted) {
            outside = std::make_unique<ChildProcess>(binPath("fake-kubo"), QStringList{"daemon"}, repoEnv);
            QVERIFY(outside->waitForOutput("Daemon is ready"));
        }
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        QVERIFY(s.errorMessage().isEmpty());
    }

    void doesNotAdoptOtherServers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("html page") << 200 << QByteArray("<html><body>hello</body></html>") << 0;
        QTest::newRow("json array") << 200 << QByteArray("[{\"Version\":\"1\"}]") << 0;
        QTest::newRow("object without Version") << 200 << QByteArray("{\"name\":\"x\"}") << 0;
        QTest::newRow("Version not text") << 200 << QByteArray("{\"Version\":15}") << 0;
        QTest::newRow("error status") << 500 << QByteArray("{\"Version\":\"0.29.0\"}") << 0;
        QTest::newRow("no answer in time") << 200 << QByteArray("{\"Version\":\"0.29.0\"}") << 8000;
    }

    void doesNotAdoptOtherServers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        auto o = options();
        peer::HttpServer other;
        other.route("POST", "/api/v0/version", [&](const peer::HttpRequest &) {
            auto r = peer::HttpResponse::json(body, status);
            r.delayMs = delayMs;
            return r;
        });
        QVERIFY(other.listen(QHostAddress::LocalHost, o.apiPort));
        auto &s = service(o);
        startAndWait(s);
        // Not adopted, so the start went on to look for an executable (there is none).
        QCOMPARE(s.status(), KuboStatus::Error);
        QCOMPARE(s.errorMessage(), QString("Kubo binary not found. Run scripts/download-kubo.sh first."));
        QCOMPARE(s.version(), std::nullopt);
    }

    void findsExecutable_data()
    {
        QTest::addColumn<bool>("bundled");
        QTest::addColumn<bool>("kubo");
        QTest::addColumn<bool>("ipfs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bundle before search path") << true << true << true << "bundle";
        QTest::newRow("kubo before ipfs") << false << true << true << "kubo";
        QTest::newRow("ipfs") << false << false << true << "ipfs";
    }

    void findsExecutable()
    {
        QFETCH(bool, bundled);
        QFETCH(bool, kubo);
        QFETCH(bool, ipfs);
        QFETCH(QString, expected);
        // ipfs sits in a directory searched before kubo's: the name decides, not the order.
        QTemporaryDir ipfsDir, kuboDir;
        env("PATH", (ipfsDir.path() + ":" + kuboDir.path() + ":/usr/bin:/bin").toUtf8());
        if (bundled)
            writeFile(m_bundle->filePath("Resources/kubo"), wrapper("bundle"), true);
        if (kubo)
            writeFile(kuboDir.filePath("kubo"), wrapper("kubo"), true);
        if (ipfs)
            writeFile(ipfsDir.filePath("ipfs"), wrapper("ipfs"), true);
        auto &s = service();
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        QCOMPARE(s.version(), std::optional<QString>(expected));
    }

    void missingExecutable()
    {
        auto &s = service();
        QSignalSpy spy(&s, &KuboService::changed);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Error);
        QCOMPARE(s.errorMessage(), QString("Kubo binary not found. Run scripts/download-kubo.sh first."));
        QCOMPARE(spy.count(), 2);
        QVERIFY(!QFileInfo::exists(repo()));
        // The next status change clears the text.
        wait(s.stop());
        QCOMPARE(s.errorText(), std::nullopt);
    }

    void firstRunInitialisesOnceAndRewritesConfig()
    {
        installBundled();
        auto o = options();
        auto &s = service(o);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        QCOMPARE(s.version(), std::optional<QString>("0.29.0-fake"));
        const auto config = QJsonDocument::fromJson(readAll(repo() + "/config")).object();
        QCOMPARE(config["Addresses"]["API"].toString(), QString("/ip4/127.0.0.1/tcp/%1").arg(o.apiPort));
        QCOMPARE(config["Swarm"]["ConnMgr"]["HighWater"].toInt(), 50);
        const auto identity = config["Identity"]["PeerID"].toString();
        QVERIFY(identity.startsWith("12D3KooW"));

        // A second start finds the repository: no init (which would fail on the existing config).
        wait(s.stop());
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        const auto after = QJsonDocument::fromJson(readAll(repo() + "/config")).object();
        QCOMPARE(after["Identity"]["PeerID"].toString(), identity);
    }

    // A node whose own config opens its API or gateway to other computers is not run (the rewrite
    // would quietly take it back to loopback); one that keeps them on loopback starts as before.
    void refusesAnExposedControlAddress_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refused");
        QTest::newRow("API on every IPv4 interface") << "API" << "/ip4/0.0.0.0/tcp/5001" << true;
        QTest::newRow("API on a LAN address") << "API" << "/ip4/192.168.1.20/tcp/5001" << true;
        QTest::newRow("API on every IPv6 interface") << "API" << "/ip6/::/tcp/5001" << true;
        QTest::newRow("API on a name") << "API" << "/dns4/example.com/tcp/5001" << true;
        QTest::newRow("gateway on every interface") << "Gateway" << "/ip4/0.0.0.0/tcp/8080" << true;
        QTest::newRow("API on 127.0.0.1") << "API" << "/ip4/127.0.0.1/tcp/5001" << false;
        QTest::newRow("API on ::1") << "API" << "/ip6/::1/tcp/5001" << false;
    }

    void refusesAnExposedControlAddress()
    {
        QFETCH(QString, key);
        QFETCH(QString, address);
        QFETCH(bool, refused);
        installBundled();
        ChildProcess init(binPath("fake-kubo"), {"init"}, {"IPFS_PATH=" + repo()});
        QVERIFY(init.process().waitForFinished(10000));
        QJsonObject config = QJsonDocument::fromJson(readAll(repo() + "/config")).object();
        QJsonObject addresses = config["Addresses"].toObject();
        addresses[key] = address;
        config["Addresses"] = addresses;
        const QByteArray written = QJsonDocument(config).toJson();
        writeFile(repo() + "/config", written);
        env("IPFS_PATH", repo().toUtf8());

        auto &s = service();
        startAndWait(s);
        if (!refused) {
            QVERIFY2(s.status() == KuboStatus::Ready, qPrintable(s.errorMessage()));
            return;
        }
        QCOMPARE(s.status(), KuboStatus::Error);
        // Says which setting, which address and where, so the collector can change it.
        const QString text = s.errorMessage();
        QVERIFY2(text.contains("Addresses." + key) && text.contains(address) && text.contains(repo() + "/config"),
                 qPrintable(text));
        QVERIFY(text.contains("/ip4/127.0.0.1/tcp/5001"));
        QCOMPARE(daemonPid(), 0);  // nothing was launched
        QCOMPARE(readAll(repo() + "/config"), written);  // nor the config rewritten
    }

    // Init, the configuration rewrite and the daemon all use one repository: $IPFS_PATH when set
    // and not empty, else $HOME/.ipfs.
    void repositoryPath_data()
    {
        QTest::addColumn<QString>("ipfsPath");  // "unset", "empty", "new", "empty dir", "initialised"
        QTest::newRow("IPFS_PATH unset") << "unset";
        QTest::newRow("IPFS_PATH empty") << "empty";
        QTest::newRow("IPFS_PATH, not there yet") << "new";
        QTest::newRow("IPFS_PATH, an empty directory") << "empty dir";
        QTest::newRow("IPFS_PATH, an initialised repository") << "initialised";
    }

    void repositoryPath()
    {
        QFETCH(QString, ipfsPath);
        installBundled();
        QTemporaryDir elsewhere;
        QString expected = repo();
        QString identity;
        if (ipfsPath == u"empty") {
            env("IPFS_PATH", QByteArray(""));
        } else if (ipfsPath != u"unset") {
            expected = elsewhere.filePath("ipfs repo");
            if (ipfsPath == u"empty dir")
                QVERIFY(QDir().mkpath(expected));
            if (ipfsPath == u"initialised") {
                ChildProcess init(binPath("fake-kubo"), {"init"}, {"IPFS_PATH=" + expected});
                QVERIFY(init.process().waitForFinished(10000));
                const auto initial = QJsonDocument::fromJson(readAll(expected + "/config")).object();
                identity = initial["Identity"]["PeerID"].toString();
                QVERIFY(!identity.isEmpty());
            }
            env("IPFS_PATH", expected.toUtf8());
        }
        auto o = options();
        auto &s = service(o);
        startAndWait(s);
        const auto pid = readAll(expected + "/fake-kubo.pid").toLongLong();
        m_pids.append(pid);
        QVERIFY2(s.status() == KuboStatus::Ready, qPrintable(s.errorMessage()));
        QVERIFY(alive(pid));  // the daemon runs on that repository
        const auto config = QJsonDocument::fromJson(readAll(expected + "/config")).object();
        QCOMPARE(config["Addresses"]["API"].toString(), QString("/ip4/127.0.0.1/tcp/%1").arg(o.apiPort));
        if (!identity.isEmpty())
            QCOMPARE(config["Identity"]["PeerID"].toString(), identity);  // not initialised again
        if (expected != repo())
            QVERIFY(!QFileInfo::exists(repo()));
    }

    // A repository made by an older daemon: the launch migrates it instead of leaving the daemon
    // to ask on a stdin nobody answers.
    void outdatedRepository_data()
    {
        QTest::addColumn<bool>("passesOptions");
        QTest::addColumn<QString>("expected");  // the status, then the error text if any
        QTest::newRow("migrated at launch") << true << "ready";
        // The prompt gets end of input at once: the daemon gives up instead of waiting.
        QTest::newRow("a daemon that never sees --migrate")
            << false << "error: daemon exited before becoming ready (code 1)\nError: fs-repo requires migration";
    }

    void outdatedRepository()
    {
        QFETCH(bool, passesOptions);
        QFETCH(QString, expected);
        env("FAKE_KUBO_NEEDS_MIGRATION", "1");
        if (passesOptions)
            installBundled();
        else
            writeFile(m_bundle->filePath("Resources/kubo"),
                      "#!/bin/sh\nexec '" + binPath("fake-kubo").toUtf8() + "' \"$1\"\n", true);
        auto &s = service();
        startAndWait(s);
        const QString name = KuboService::statusName(s.status());
        QCOMPARE(s.errorText() ? name + ": " + *s.errorText() : name, expected);
    }

    // A start that cannot end with a running daemon: the error state with what went wrong, the
    // daemon's own words included, and its exit code when it was the daemon that failed.
    void startFailures_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("expected");   // the error text, or its beginning when it ends in "..."
        QTest::addColumn<int>("exitCode");        // the daemon's, -1 when no daemon ran
        const QString exited = "daemon exited before becoming ready (code 1)\n";
        QTest::newRow("init fails") << "init fails" << "ipfs init failed: Error: fake init failure\n" << -1;
        QTest::newRow("exits before ready")
            << "exits before ready" << exited + "fake-kubo: stderr line 1\nfake-kubo: stderr line 2" << 1;
        // The daemon decodes its config into typed fields; ours leaves a file it cannot rewrite as it is.
        QTest::newRow("config of the wrong type")
            << "Swarm: 7"
            << exited + "Error: failure to decode config: json: cannot unmarshal number into Go struct field "
                        "Config.Swarm of type config.SwarmConfig"
            << 1;
        QTest::newRow("repository locked by another daemon")
            << "locked" << exited + "Error: lock " + "<repo>/repo.lock: someone else has the lock" << 1;
        QTest::newRow("swarm port taken")
            << "swarm taken"
            << exited + "Error: constructing the node (see log for full detail): failed to listen on any addresses: "
                        "[listen tcp4 0.0.0.0:<swarm>: bind: address already in use..."
            << 1;
        QTest::newRow("not executable") << "not executable" << "Failed to launch daemon: ..." << -1;
    }

    void startFailures()
    {
        QFETCH(QString, cause);
        QFETCH(QString, expected);
        QFETCH(int, exitCode);
        auto o = options();
        std::unique_ptr<ChildProcess> holder;
        QTcpServer swarm4;
        QTcpServer swarm6;
        QByteArray config;
        if (cause == u"not executable") {
            // An existing repository skips init; the bundled file is not executable.
            writeFile(m_bundle->filePath("Resources/kubo"), "not a program");
            writeFile(repo() + "/config", "{}");
        } else {
            installBundled();
        }
        if (cause == u"init fails") {
            env("FAKE_KUBO_INIT_FAIL", "2");
        } else if (cause == u"exits before ready") {
            env("FAKE_KUBO_EXIT_BEFORE_READY", "1");
            env("FAKE_KUBO_STDERR_LINES", "2");
        } else if (cause == u"Swarm: 7") {
            // Addresses already point at the test's ports; "Swarm" is not an object.
            config = QStringLiteral("{\"Swarm\": 7, \"Addresses\": {\"API\": \"/ip4/127.0.0.1/tcp/%1\", "
                                    "\"Gateway\": \"/ip4/127.0.0.1/tcp/%2\"}}")
                         .arg(o.apiPort)
                         .arg(o.gatewayPort)
                         .toUtf8();
            writeFile(repo() + "/config", config);
        } else if (cause == u"locked") {
            // Another daemon runs on this repository, on ports of its own.
            QProcess init;
            init.start(binPath("fake-kubo"), {"init"});
            QVERIFY(init.waitForFinished(10000));
            QVERIFY(applyConnectionLimits(repo() + "/config", kuboConfigValues(0, 0, 0)));
            auto started = startPeer(binPath("fake-kubo"), {"daemon"}, {}, kuboApiLine());
            QVERIFY2(started.port != 0 && started.process->waitForOutput("Daemon is ready"), qPrintable(started.output()));
            holder = std::move(started.process);
        } else if (cause == u"swarm taken") {
            // Another program listens on the swarm port, on both loopback addresses where it can.
            QVERIFY(swarm4.listen(QHostAddress::AnyIPv4, o.swarmPort));
            swarm6.listen(QHostAddress::AnyIPv6, o.swarmPort);
        }
        expected.replace("<repo>", repo()).replace("<swarm>", QString::number(o.swarmPort));

        auto &s = service(o);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Error);
        if (expected.endsWith(u"..."))
            QVERIFY2(s.errorMessage().startsWith(expected.chopped(3)), qPrintable(s.errorMessage()));
        else
            QCOMPARE(s.errorMessage(), expected);
        QCOMPARE(s.lastExitCode(), exitCode < 0 ? std::nullopt : std::optional<int>(exitCode));
        QCOMPARE(s.hasExitCode(), exitCode >= 0);
        if (exitCode >= 0)
            QCOMPARE(s.lastExitCodeValue(), exitCode);
        if (exitCode >= 0) {
            // The log view shows how the daemon was started, what it printed, then how it ended.
            const QStringList log = s.daemonLog().lines();
            QVERIFY2(log.size() >= 3, qPrintable(log.join(u'\n')));
            QVERIFY(log.first().endsWith(QStringLiteral(" daemon --migrate=true")));
            QVERIFY(log.contains(s.errorMessage().section(u'\n', -1)));
            QCOMPARE(log.last(), QStringLiteral("--- exited with code 1"));
        }
        if (!config.isEmpty())
            QCOMPARE(readAll(repo() + "/config"), config);  // the file the service could not rewrite stays as it was
        if (holder)
            QCOMPARE(holder->process().state(), QProcess::Running);  // the daemon holding the lock is not disturbed
    }

    void neverReadyTimesOutThenNextStartReplacesIt()
    {
        installBundled();
        env("FAKE_KUBO_NEVER_READY", "1");
        env("FAKE_KUBO_STDERR_LINES", "1");
        auto o = options();
        o.readinessTimeout = 2500ms;
        auto &s = service(o);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Error);
        QCOMPARE(s.errorMessage(), QString("daemon did not become ready within 2.5 seconds\nfake-kubo: stderr line 1"));
        const auto first = daemonPid();
        QVERIFY(alive(first));  // a time-out leaves the process running

        // The next start stops the earlier daemon before it launches another on the same repository.
        env("FAKE_KUBO_NEVER_READY", std::nullopt);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        QVERIFY(waitUntil([&] { return !alive(first); }, 5000));
        QCOMPARE(s.lastExitCode(), std::optional<int>(0));
        QVERIFY(daemonPid() != first);
    }

    void readinessLineAfterTheLimitChangesNothing()
    {
        installBundled();
        env("FAKE_KUBO_READY_DELAY_MS", "2500");
        auto o = options();
        o.readinessTimeout = 1000ms;
        auto &s = service(o);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Error);
        // The daemon answers a request only after it printed its readiness line; then everything it
        // printed is handed to the service before its output runs dry.
        QVERIFY(waitUntil([&] { return daemonPid() > 0; }, 5000));
        const QUrl version(QStringLiteral("http://127.0.0.1:%1/api/v0/version").arg(o.apiPort));
        QVERIFY(waitUntil([&] { return !postAndWait(version, 500).isEmpty(); }, 10000));
        QProcess *daemon = nullptr;
        for (auto *process : m_service->findChildren<QProcess *>()) {
            if (process->arguments().value(0) == u"daemon" && process->state() == QProcess::Running)
                daemon = process;
        }
        QVERIFY(daemon);
        while (daemon->waitForReadyRead(100)) {
        }
        QCOMPARE(s.status(), KuboStatus::Error);
    }

    void diesWhileReady()
    {
        installBundled();
        env("FAKE_KUBO_EXIT_AFTER_READY_CODE", "3");
        auto o = options();
        o.pollInterval = 200ms;
        auto &s = service(o);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        // It dies once the service has seen it ready (SIGUSR1: fake-kubo's crash on cue).
        QCOMPARE(::kill(pid_t(daemonPid()), SIGUSR1), 0);
        QVERIFY(waitUntil([&] { return s.status() == KuboStatus::Idle; }, 10000));
        QCOMPARE(s.lastExitCode(), std::optional<int>(3));
        QCOMPARE(s.errorText(), std::nullopt);
    }

    void stopTerminatesLaunchedDaemon()
    {
        installBundled();
        env("FAKE_KUBO_PEERS", "2");
        auto &s = service();
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        QCOMPARE(s.peerCount(), 2);
        const auto pid = daemonPid();
        QVERIFY(alive(pid));
        wait(s.stop());
        QCOMPARE(s.status(), KuboStatus::Idle);
        QCOMPARE(s.peerCount(), 0);
        QCOMPARE(s.version(), std::optional<QString>("0.29.0-fake"));  // stop keeps it
        QVERIFY(waitUntil([&] { return !alive(pid); }, 5000));
        QCOMPARE(s.lastExitCode(), std::optional<int>(0));  // SIGTERM: a clean exit
    }

    void ignoredSigtermEndsInSigkill()
    {
        installBundled();
        env("FAKE_KUBO_IGNORE_SIGTERM", "1");
        auto o = options();
        o.killWait = 1000ms;
        auto &s = service(o);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        const auto pid = daemonPid();
        QElapsedTimer elapsed;
        elapsed.start();
        wait(s.stop());
        QVERIFY(elapsed.elapsed() >= 900);  // it did wait for SIGTERM first
        QCOMPARE(s.status(), KuboStatus::Idle);
        QVERIFY(waitUntil([&] { return !alive(pid); }, 5000));
        QVERIFY(waitUntil([&] { return s.lastExitCode() == std::optional<int>(-SIGKILL); }, 5000));
    }

    void statisticsPoll_data()
    {
        QTest::addColumn<QByteArray>("peers");
        QTest::addColumn<int>("expected");
        QTest::newRow("Peers null") << QByteArray("0") << 0;
        QTest::newRow("three peers") << QByteArray("3") << 3;
    }

    void statisticsPoll()
    {
        QFETCH(QByteArray, peers);
        QFETCH(int, expected);
        installBundled();
        env("FAKE_KUBO_PEERS", peers);
        auto o = options();
        o.pollInterval = 150ms;
        auto &s = service(o);
        QSignalSpy spy(&s, &KuboService::changed);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        QCOMPARE(s.peerCount(), expected);
        QCOMPARE(spy.count(), 3);  // starting, ready, first poll
        QVERIFY(waitUntil([&] { return spy.count() >= 5; }, 10000));  // the timer polls again
        QCOMPARE(s.status(), KuboStatus::Ready);
    }

    void concurrentStartsShareOneDaemon()
    {
        const auto runLog = m_home->file("runs.log");
        writeFile(m_bundle->filePath("Resources/kubo"), wrapper("0.29.0-fake", runLog), true);
        auto &s = service();
        auto first = s.start();
        auto second = s.start();
        wait(std::move(second));
        QCOMPARE(s.status(), KuboStatus::Ready);
        wait(std::move(first));
        QCOMPARE(s.status(), KuboStatus::Ready);
        QCOMPARE(readAll(runLog), QByteArray("init\ndaemon\n"));
    }

    void stopDuringStartCancelsIt()
    {
        installBundled();
        env("FAKE_KUBO_NEVER_READY", "1");
        auto &s = service();
        auto starting = s.start();
        QVERIFY(waitUntil([&] { return daemonPid() > 0; }, 10000));
        const auto pid = daemonPid();
        wait(s.stop());
        QCOMPARE(s.status(), KuboStatus::Idle);
        wait(std::move(starting));
        QCOMPARE(s.status(), KuboStatus::Idle);  // the cancelled start reports nothing
        QVERIFY(waitUntil([&] { return !alive(pid); }, 5000));
    }

    // Requests made while a stop waits for a daemon that ignores SIGTERM: each start waits for
    // that daemon to be gone (never adopting it nor launching beside it), and the status ends as
    // the last request says.
    void requestsDuringAStop_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("statuses");  // after the first stop was requested
        QTest::addColumn<bool>("relaunched");
        QTest::newRow("start") << QStringList{"start"} << QStringList{"idle", "starting", "ready"} << true;
        QTest::newRow("restart") << QStringList{"restart"} << QStringList{"idle", "starting", "ready"} << true;
        QTest::newRow("start, stop") << QStringList{"start", "stop"} << QStringList{"idle"} << false;
        QTest::newRow("stop") << QStringList{"stop"} << QStringList{"idle"} << false;
        QTest::newRow("stop, start") << QStringList{"stop", "start"} << QStringList{"idle", "starting", "ready"} << true;
    }

    void requestsDuringAStop()
    {
        QFETCH(QStringList, requests);
        QFETCH(QStringList, statuses);
        QFETCH(bool, relaunched);
        installBundled();
        env("FAKE_KUBO_IGNORE_SIGTERM", "1");
        auto o = options();
        o.killWait = 1500ms;
        auto &s = service(o);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        const auto first = daemonPid();
        env("FAKE_KUBO_IGNORE_SIGTERM", std::nullopt);  // a later launch stops at once

        QStringList seen{"ready"};
        QObject listening;  // ends the connection with this function
        connect(&s, &KuboService::changed, &listening, [&] {
            const QString name = KuboService::statusName(s.status());
            if (seen.last() != name)
                seen << name;
        });
        std::vector<QCoro::Task<>> tasks;
        tasks.push_back(s.stop());
        // The daemon is still there: the status keeps reading ready while the stop waits.
        QVERIFY(s.isStopping());
        QCOMPARE(s.status(), KuboStatus::Ready);
        // No event is handled between the stop and the last request, so all of them reach the
        // service while the stop waits out its kill wait, however loaded the machine.
        for (const QString &request : requests) {
            tasks.push_back(request == u"start" ? s.start() : request == u"stop" ? s.stop() : s.restart());
            QVERIFY(alive(first));
            QCOMPARE(s.status(), KuboStatus::Ready);
        }
        for (auto &task : tasks)
            wait(std::move(task));
        QTest::qWait(200);  // nothing left to change it: no event marks that, so a short window
        QCOMPARE(seen, QStringList{"ready"} + statuses);
        QVERIFY(!s.isStopping());
        QVERIFY(!alive(first));
        QCOMPARE(s.lastExitCode(), std::optional<int>(-SIGKILL));
        const auto now = daemonPid();
        if (relaunched) {
            QVERIFY(now != first && alive(now));
        } else {
            QCOMPARE(now, first);  // its pid file stays: SIGKILL left it no time to clean up
        }
    }

    void startRightAfterAHungDaemonWasLost()
    {
        installBundled();
        auto o = options();
        o.pollInterval = 100ms;
        o.statsConnectLimit = 300ms;
        o.versionHeadersLimit = 300ms;
        o.killWait = 1500ms;
        auto &s = service(o);
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        const auto hung = daemonPid();
        // Whether the service is stopping the hung daemon, read when it turns idle (the stop then
        // lasts the kill wait; a later look could miss it).
        std::optional<bool> stoppingWhenIdle;
        QObject listening;
        connect(&s, &KuboService::changed, &listening, [&] {
            if (s.status() == KuboStatus::Idle && !stoppingWhenIdle)
                stoppingWhenIdle = s.isStopping();
        });
        ::kill(pid_t(hung), SIGSTOP);  // its port stays taken until it is killed
        QVERIFY(waitUntil([&] { return stoppingWhenIdle.has_value(); }, 10000));
        QVERIFY(*stoppingWhenIdle);

        // Start at once: it waits for the hung daemon to be gone, then launches its own.
        startAndWait(s);
        QVERIFY2(s.status() == KuboStatus::Ready, qPrintable(s.errorMessage()));
        QVERIFY(!alive(hung));
        const auto fresh = daemonPid();
        QVERIFY(fresh != hung && alive(fresh));
    }

    void shutdownStopsLaunchedDaemon()
    {
        installBundled();
        env("FAKE_KUBO_IGNORE_SIGTERM", "1");
        auto o = options();
        o.killWait = 500ms;
        {
            KuboService s(o);
            wait(s.start());
            QCOMPARE(s.status(), KuboStatus::Ready);
            QVERIFY(alive(daemonPid()));
        }  // destroyed: same as application quit
        QVERIFY(waitUntil([&] { return !alive(m_pids.value(0)); }, 5000));
    }

    void homeFallbacks_data()
    {
        QTest::addColumn<bool>("useProfile");
        QTest::newRow("USERPROFILE") << true;
        QTest::newRow("working directory") << false;
    }

    void homeFallbacks()
    {
        QFETCH(bool, useProfile);
        installBundled();
        QTemporaryDir base;
        const QString oldCwd = QDir::currentPath();
        env("HOME", std::nullopt);
        if (useProfile)
            env("USERPROFILE", base.path().toUtf8());
        else
            QDir::setCurrent(base.path());
        auto &s = service();
        startAndWait(s);
        QCOMPARE(s.status(), KuboStatus::Ready);
        const auto pidFile = base.filePath(".ipfs/fake-kubo.pid");
        QVERIFY(QFileInfo::exists(base.filePath(".ipfs/config")));
        m_pids.append(readAll(pidFile).toLongLong());
        wait(s.stop());
        QDir::setCurrent(oldCwd);
    }
};

QTEST_GUILESS_MAIN(TestKuboService)
#include "tst_kubo_service.moc"
