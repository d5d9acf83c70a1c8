#include "ipfs/kubo_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTimer>


#ifdef Q_OS_LINUX
#include <sys/prctl.h>

#include <csignal>
#include <unistd.h>
#endif

#include "config/app_paths.h"
#include "ipfs/async_latch.h"
#include "ipfs/kubo_config.h"
#include "ipfs/node_api.h"
#include "net/http.h"
#include "net/http_error.h"
#include "util/log_book.h"
#include "util/logging.h"

namespace kolvex {

namespace {

// Complete lines taken from the front of buffer; with flush, an unterminated rest is a line too.
QStringList takeLines(QByteArray &buffer, bool flush)
{
    QStringList lines;
    qsizetype newline;
    while ((newline = buffer.indexOf('\n')) >= 0) {
        QByteArray line = buffer.left(newline);
        buffer.remove(0, newline + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    if (flush && !buffer.isEmpty()) {
        lines.append(QString::fromUtf8(buffer));
        buffer.clear();
    }
    return lines;
}

struct ProcessRun {
    std::optional<QString> startError;  // the program could not be started
    int exitCode = -1;
    bool crashed = false;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return !startError && !crashed && exitCode == 0; }
};

// Runs a program (no shell) to completion. Waits on the process's own signals, so a program that
// cannot be started is reported at once.
QCoro::Task<ProcessRun> runToCompletion(const QString &program, const QStringList &arguments,
                                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    ProcessRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    auto done = std::make_shared<AsyncLatch>();
    QObject::connect(&process, &QProcess::finished, done.get(),
                     [&run, latch = done.get()](int code, QProcess::ExitStatus status) {
                         run.exitCode = code;
                         run.crashed = status == QProcess::CrashExit;
                         latch->complete();
                     });
    QObject::connect(&process, &QProcess::errorOccurred, done.get(),
                     [&run, &process, latch = done.get()](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         run.startError = process.errorString();
                         latch->complete();
                     });
    process.start(program, arguments);
    co_await done->wait();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    co_return run;
}

// A daemon this app launched must not outlive it, even when the app is killed or crashes and runs
// no stop: the kernel sends the child SIGTERM, on which the daemon shuts down, when we die.
// (Strictly when the starting thread ends: the UI thread, which lives as long as the app.)
void dieWithThisProcess([[maybe_unused]] QProcess &process)
{
#ifdef Q_OS_LINUX
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Dead between fork and prctl: no signal will come, so do not start at all.
        if (::getppid() != parent)
            ::_exit(1);
    });
#endif
}

QString secondsText(std::chrono::milliseconds ms)
{
    if (ms.count() % 1000 == 0)
        return QString::number(ms.count() / 1000);
    return QString::number(double(ms.count()) / 1000.0, 'g', 3);
}

// The config file's text; empty when it cannot be read.
QByteArray readConfig(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The exit code of a finished process; a daemon killed by a signal reports minus the signal number.
int exitCodeOf(int code, QProcess::ExitStatus status)
{
    return status == QProcess::CrashExit ? -code : code;
}

}  // namespace

struct KuboService::Stopping {
    QPointer<QProcess> process;
    std::shared_ptr<AsyncLatch> done = std::make_shared<AsyncLatch>();
};

struct KuboService::Launch {
    std::shared_ptr<AsyncLatch> ready = std::make_shared<AsyncLatch>();
    QStringList stderrLines;
    QByteArray stdoutBuffer;
    QByteArray stderrBuffer;
};

KuboService::KuboService(KuboServiceOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_statsTimer(new QTimer(this)), m_daemonLog(new LogBook(1000, this))
{
    m_node = new NodeApi(NodeApi::apiUrlOf(m_options.apiHost, m_options.apiPort), NodeLimits{}, this);
    connect(m_node, &NodeApi::unreachable, this, &KuboService::reportUnreachable);
    m_statsTimer->setInterval(m_options.pollInterval);
    connect(m_statsTimer, &QTimer::timeout, this, [this] { poll(); });
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &KuboService::shutdown);
}

QObject *KuboService::daemonLogObject() const
{
    return m_daemonLog;
}

KuboService::~KuboService()
{
    shutdown();
}

QString KuboService::apiAddress() const
{
    return m_node->address();
}

QString KuboService::gatewayUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_options.apiHost);
    url.setPort(m_options.gatewayPort);
    return url.toString();
}

QCoro::Task<> KuboService::start()
{
    if (m_startRun) {
        auto running = m_startRun;
        co_await running->wait();
        co_return;
    }
    QPointer<KuboService> self(this);
    m_shuttingDown = false;
    auto run = std::make_shared<AsyncLatch>();
    m_startRun = run;
    const auto generation = m_generation;
    // A daemon still being stopped holds the API port and the repository: adopting it or
    // launching beside it would both go wrong, so its stop ends first.
    if (m_stopping) {
        auto stopping = m_stopping->done;
        co_await stopping->wait();
    }
    // A stop requested meanwhile cancelled this start.
    if (self && m_generation == generation)
        co_await startSequence(generation);
    if (self && m_startRun == run)
        m_startRun.reset();
    run->complete();
}

QCoro::Task<> KuboService::startSequence(quint64 generation)
{
    QPointer<KuboService> self(this);
    auto cancelled = [&] { return !self || m_generation != generation; };
    try {
        setStatus(KuboStatus::Starting);

        const bool reachable = co_await isApiReachable();
        if (cancelled())
            co_return;
        if (reachable) {
            const auto refusal = co_await adoptedExposureRefusal();
            if (cancelled())
                co_return;
            if (refusal) {
                setStatus(KuboStatus::Error, *refusal);
                co_return;
            }
            qCInfo(lcKubo).noquote()
                << QStringLiteral("adopted the daemon already answering on %1:%2")
                       .arg(m_options.apiHost)
                       .arg(m_options.apiPort);
            becomeReady();
            co_await fetchStats();
            if (cancelled())
                co_return;
            // An adopted daemon is watched like a launched one: it can go away too.
            if (m_status == KuboStatus::Ready)
                m_statsTimer->start();
            co_return;
        }

        const auto binary = co_await findBinary();
        if (cancelled())
            co_return;
        if (binary.error) {
            setStatus(KuboStatus::Error, *binary.error);
            co_return;
        }
        if (!binary.path) {
            setStatus(KuboStatus::Error, QStringLiteral("Kubo binary not found. Run scripts/download-kubo.sh first."));
            co_return;
        }
        const QString program = *binary.path;

        // Init, the configuration rewrite and the daemon all use this one repository: the
        // children get it as IPFS_PATH, so they cannot resolve another one.
        const QDir repo(ipfsRepoPath());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("IPFS_PATH"), repo.path());
        // As the daemon decides it: a repository is initialised when it has its config file
        // (an IPFS_PATH directory made ahead of time is still to be initialised).
        if (!QFileInfo::exists(repo.filePath(QStringLiteral("config")))) {
            qCInfo(lcKubo).noquote() << QStringLiteral("initialising the repository at %1").arg(repo.path());
            const QStringList initArguments{QStringLiteral("init")};
            const auto init = co_await runToCompletion(program, initArguments, environment);
            if (cancelled())
                co_return;
            if (!init.succeeded()) {
                const QString detail = init.startError ? *init.startError : QString::fromUtf8(init.standardError);
                setStatus(KuboStatus::Error, QStringLiteral("ipfs init failed: %1").arg(detail));
                co_return;
            }
        }

        // The rewrite below would quietly move an exposed API back to loopback; the collector who
        // opened it should hear why the app will not run the node that way instead.
        const QString configPath = repo.filePath(QStringLiteral("config"));
        if (const auto refusal = exposureRefusal(readConfig(configPath), configPath)) {
            setStatus(KuboStatus::Error, *refusal);
            co_return;
        }

        const auto values = kuboConfigValues(m_options.apiPort, m_options.gatewayPort, m_options.swarmPort);
        if (!applyConnectionLimits(repo.filePath(QStringLiteral("config")), values))
            qCInfo(lcKubo).noquote()
                << QStringLiteral("configuration not rewritten (missing or not a JSON object of the expected shape)");

        // A daemon launched earlier that still runs (a readiness time-out) would fight the new
        // one over the repository.
        if (m_process && m_process->state() != QProcess::NotRunning) {
            QPointer<QProcess> previous = m_process;
            m_process = nullptr;
            co_await terminate(previous);
            if (cancelled())
                co_return;
        }

        auto launch = std::make_shared<Launch>();
        auto *process = new QProcess(this);
        process->setProgram(program);
        // A repository made by an older daemon is migrated instead of asked about: the daemon
        // would print "Run migrations now? [y/N]" and wait on stdin for an answer nobody gives.
        // stdin is closed too, so nothing can ever wait on it.
        process->setArguments({QStringLiteral("daemon"), QStringLiteral("--migrate=true")});
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessEnvironment(environment);
        dieWithThisProcess(*process);
        m_daemonLog->append(QStringLiteral("--- %1 daemon --migrate=true").arg(program));
        connect(process, &QProcess::readyReadStandardOutput, this, [launch, process, log = m_daemonLog] {
            launch->stdoutBuffer += process->readAllStandardOutput();
            for (const auto &line : takeLines(launch->stdoutBuffer, false)) {
                log->append(line);
                if (launch->ready->isOpen() && line.contains(QStringLiteral("Daemon is ready")))
                    launch->ready->complete();
            }
        });
        connect(process, &QProcess::readyReadStandardError, this, [launch, process, log = m_daemonLog] {
            launch->stderrBuffer += process->readAllStandardError();
            const QStringList lines = takeLines(launch->stderrBuffer, false);
            for (const QString &line : lines)
                log->append(line);
            launch->stderrLines += lines;
        });
        connect(process, &QProcess::finished, this, [this, launch, process](int code, QProcess::ExitStatus status) {
            onDaemonExited(launch, process, exitCodeOf(code, status));
        });
        auto started = std::make_shared<AsyncLatch>();
        connect(process, &QProcess::started, started.get(), [latch = started.get()] { latch->complete(); });
        connect(process, &QProcess::errorOccurred, started.get(), [process, latch = started.get()](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                latch->fail(process->errorString());
        });
        m_process = process;
        m_launch = launch;
        qCInfo(lcKubo).noquote() << QStringLiteral("launching %1 daemon").arg(program);
        process->start();
        co_await started->wait();
        if (!self)
            co_return;
        if (started->failure()) {
            if (m_process == process)
                m_process = nullptr;
            process->deleteLater();
            if (cancelled())
                co_return;
            setStatus(KuboStatus::Error, QStringLiteral("Failed to launch daemon: %1").arg(*started->failure()));
            co_return;
        }
        if (cancelled())
            co_return;

        const bool finished = co_await launch->ready->wait(m_options.readinessTimeout);
        if (cancelled())
            co_return;
        if (finished && !launch->ready->failure()) {
            becomeReady();
            co_await fetchStats();
            if (cancelled())
                co_return;
            if (m_status == KuboStatus::Ready && m_process == process)
                m_statsTimer->start();
            co_return;
        }
        QString text;
        if (finished) {
            text = *launch->ready->failure();
        } else {
            // Close the wait: a readiness line arriving later changes nothing.
            launch->ready->fail(QString());
            text = tr("daemon did not become ready within %1 seconds").arg(secondsText(m_options.readinessTimeout));
        }
        if (!launch->stderrLines.isEmpty())
            text += u'\n' + launch->stderrLines.join(u'\n');
        setStatus(KuboStatus::Error, text);
    } catch (const std::exception &e) {
        if (!cancelled())
            setStatus(KuboStatus::Error, QString::fromUtf8(e.what()));
    }
}

std::optional<QString> KuboService::exposureRefusal(const QByteArray &configJson, const QString &where) const
{
    const auto exposed = exposedControlAddresses(configJson);
    if (exposed.isEmpty())
        return std::nullopt;
    const ExposedAddress &first = exposed.first();
    qCWarning(lcKubo).noquote() << QStringLiteral("refusing a node whose %1 listens on %2 (%3)")
                                       .arg(first.key, first.address, where);
    return tr("The IPFS node was not started: its configuration (%1) lets other computers reach %2 at %3, "
              "and whoever reaches it can control the node. Set %2 to a loopback address such as "
              "/ip4/127.0.0.1/tcp/5001, then retry.")
        .arg(where, first.key, first.address);
}

QCoro::Task<std::optional<QString>> KuboService::adoptedExposureRefusal()
{
    // A daemon someone else started is used only when its own config keeps it to this computer;
    // a node that does not show its config is taken as it is.
    QJsonValue addresses;
    try {
        addresses = co_await m_node->config(QStringLiteral("Addresses"));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    const QByteArray config = QJsonDocument(QJsonObject{{QStringLiteral("Addresses"), addresses}}).toJson();
    co_return exposureRefusal(config, tr("the daemon already running on %1").arg(apiAddress()));
}

void KuboService::onDaemonExited(const std::shared_ptr<Launch> &launch, QProcess *process, int code)
{
    // Lines still in the pipes belong to this process's output.
    launch->stderrBuffer += process->readAllStandardError();
    const QStringList errorLines = takeLines(launch->stderrBuffer, true);
    launch->stderrLines += errorLines;
    launch->stdoutBuffer += process->readAllStandardOutput();
    for (const QString &line : takeLines(launch->stdoutBuffer, true) + errorLines)
        m_daemonLog->append(line);
    m_daemonLog->append(QStringLiteral("--- exited with code %1").arg(code));

    qCInfo(lcKubo).noquote() << QStringLiteral("daemon exited with code %1").arg(code);
    m_lastExitCode = code;
    const bool current = m_process == process;
    if (current)
        m_process = nullptr;
    process->deleteLater();
    if (m_shuttingDown)
        return;
    if (m_status == KuboStatus::Starting && launch->ready->isOpen()) {
        launch->ready->fail(tr("daemon exited before becoming ready (code %1)").arg(code));
        return;
    }
    if (m_status == KuboStatus::Ready && current) {
        m_statsTimer->stop();
        setStatus(KuboStatus::Idle);
        return;
    }
    emit changed();
}

QCoro::Task<> KuboService::stop()
{
    QPointer<KuboService> self(this);
    cancelStart();
    m_statsTimer->stop();
    const auto generation = m_generation;
    QPointer<QProcess> process = m_process;
    m_process = nullptr;
    std::shared_ptr<Stopping> stopping;
    if (m_stopping) {
        // Another stop is ending the daemon: this one takes over as the stop that later starts
        // wait for, and ends after it.
        auto previous = m_stopping;
        stopping = std::make_shared<Stopping>();
        stopping->process = previous->process;
        m_stopping = stopping;
        co_await previous->done->wait();
    } else if (process && process->state() != QProcess::NotRunning) {
        // The status reads `ready` until the daemon is gone; starts wait for that.
        stopping = std::make_shared<Stopping>();
        stopping->process = process;
        m_stopping = stopping;
        co_await terminate(process);
    }
    if (!self)
        co_return;
    // Only the last stop sets the status, and before any start waiting on it resumes.
    if (!m_shuttingDown && m_generation == generation) {
        m_peerCount = 0;
        setStatus(KuboStatus::Idle);
    }
    if (stopping) {
        if (m_stopping == stopping)
            m_stopping.reset();
        stopping->done->complete();
    }
}

QCoro::Task<> KuboService::restart()
{
    QPointer<KuboService> self(this);
    co_await stop();
    if (!self)
        co_return;
    co_await start();
}

void KuboService::startDaemon()
{
    start();
}

void KuboService::stopDaemon()
{
    stop();
}

void KuboService::restartDaemon()
{
    restart();
}

void KuboService::shutdown()
{
    m_shuttingDown = true;
    cancelStart();
    m_statsTimer->stop();
    QProcess *process = m_process;
    m_process = nullptr;
    // A stop in progress would finish on an event loop that is ending: finish it here.
    if (!process && m_stopping)
        process = m_stopping->process;
    if (!process || process->state() == QProcess::NotRunning)
        return;
    qCInfo(lcKubo).noquote() << QStringLiteral("stopping the daemon");
    process->terminate();
    if (!process->waitForFinished(int(m_options.killWait.count()))) {
        process->kill();
        process->waitForFinished(3000);
    }
}

void KuboService::cancelStart()
{
    ++m_generation;
    if (m_launch) {
        m_launch->ready->fail(QString());
        m_launch.reset();
    }
    if (m_startRun) {
        auto run = std::move(m_startRun);
        m_startRun.reset();
        run->complete();
    }
}

QCoro::Task<> KuboService::terminate(QPointer<QProcess> process)
{
    if (!process || process->state() == QProcess::NotRunning)
        co_return;
    qCInfo(lcKubo).noquote() << QStringLiteral("stopping the daemon");
    auto exited = std::make_shared<AsyncLatch>();
    connect(process, &QProcess::finished, exited.get(), [latch = exited.get()] { latch->complete(); });
    process->terminate();
    const bool done = co_await exited->wait(m_options.killWait);
    if (!done && process && process->state() != QProcess::NotRunning) {
        qCInfo(lcKubo).noquote() << QStringLiteral("daemon ignored SIGTERM; sending SIGKILL");
        process->kill();
        // Gone, not just signalled: what follows may reuse its port and repository.
        co_await exited->wait(std::chrono::milliseconds(3000));
    }
}

QString KuboService::statusName(KuboStatus status)
{
    switch (status) {
    case KuboStatus::Starting: return QStringLiteral("starting");
    case KuboStatus::Ready: return QStringLiteral("ready");
    case KuboStatus::Error: return QStringLiteral("error");
    case KuboStatus::Idle: break;
    }
    return QStringLiteral("idle");
}

void KuboService::setStatus(KuboStatus status, std::optional<QString> error)
{
    m_status = status;
    m_errorMessage = std::move(error);
    if (m_errorMessage)
        qCInfo(lcKubo).noquote() << QStringLiteral("status %1: %2").arg(statusName(status), *m_errorMessage);
    else
        qCInfo(lcKubo).noquote() << QStringLiteral("status %1").arg(statusName(status));
    emit changed();
}

QString KuboService::bundleBinary() const
{
    const QString base = m_options.bundleDir.isEmpty()
                             ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(".."))
                             : m_options.bundleDir;
    return QDir::cleanPath(QDir(base).filePath(QStringLiteral("Resources/kubo")));
}

QCoro::Task<KuboService::BinaryLookup> KuboService::findBinary()
{
    BinaryLookup lookup;
    const auto bundled = bundleBinary();
    if (QFileInfo::exists(bundled)) {
        lookup.path = bundled;
        co_return lookup;
    }
    for (const auto &name : {QStringLiteral("kubo"), QStringLiteral("ipfs")}) {
        const QStringList arguments{name};
        const auto which = co_await runToCompletion(QStringLiteral("which"), arguments);
        if (which.startError) {
            lookup.error = QStringLiteral("Failed to run which: %1").arg(*which.startError);
            co_return lookup;
        }
        if (!which.succeeded())
            continue;
        const auto first = QString::fromUtf8(which.standardOutput).split(u'\n').value(0).trimmed();
        if (!first.isEmpty()) {
            lookup.path = first;
            co_return lookup;
        }
    }
    co_return lookup;
}

QCoro::Task<bool> KuboService::isApiReachable()
{
    QPointer<KuboService> self(this);
    const net::Limits limits{m_options.probeConnectLimit, m_options.probeHeadersLimit, m_options.probeHeadersLimit};
    QString version;
    try {
        version = co_await m_node->version(limits);
    } catch (const NodeError &e) {
        // A daemon that refuses us (403 to a browser-like client, say) is not ours to use, but
        // worth a line: it holds the port a launch would need.
        if (self && e.answered())
            qCInfo(lcKubo).noquote() << QStringLiteral("the API port answers %1 to the probe").arg(e.details().status);
        co_return false;
    } catch (const AppError &) {
        co_return false;
    }
    if (!self || version.isEmpty())
        co_return false;
    m_version = version;
    co_return true;
}

QCoro::Task<std::optional<QString>> KuboService::fetchStats()
{
    QPointer<KuboService> self(this);
    const auto generation = m_generation;
    auto stale = [&] { return !self || m_generation != generation; };

    const net::Limits versionLimits{m_options.statsConnectLimit, m_options.versionHeadersLimit, m_options.versionHeadersLimit};
    QString version;
    try {
        version = co_await m_node->version(versionLimits);
    } catch (const AppError &e) {
        co_return stale() ? std::nullopt : std::optional<QString>(e.message());
    }
    if (stale())
        co_return std::nullopt;
    m_version = version.isEmpty() ? std::nullopt : std::optional<QString>(version);

    // The daemon answered: a peers answer it cannot give is no sign of it going away.
    const net::Limits peersLimits{m_options.statsConnectLimit, m_options.peersHeadersLimit, m_options.peersHeadersLimit};
    int peers = 0;
    try {
        peers = int((co_await m_node->swarmPeers(peersLimits)).size());
    } catch (const AppError &) {
        co_return std::nullopt;
    }
    if (stale())
        co_return std::nullopt;
    // The repository's size rides along (size-only: the daemon does not walk every block). A size
    // noted meanwhile (after freeing space) is newer than this answer may be.
    const quint64 sizeNotes = m_repoSizeNotes;
    std::optional<qint64> size;
    try {
        size = (co_await m_node->repoStat(true, peersLimits)).size;
    } catch (const AppError &) {
    }
    if (stale())
        co_return std::nullopt;
    if (size && sizeNotes == m_repoSizeNotes)
        m_repoSize = *size;
    m_peerCount = peers;
    emit changed();
    co_return std::nullopt;
}

QCoro::Task<> KuboService::poll()
{
    QPointer<KuboService> self(this);
    const auto generation = m_generation;
    const std::optional<QString> failure = co_await fetchStats();
    if (!self || m_generation != generation || m_status != KuboStatus::Ready)
        co_return;
    if (!failure) {
        m_failedPolls = 0;
        co_return;
    }
    qCInfo(lcKubo).noquote() << QStringLiteral("poll failed: %1").arg(*failure);
    if (++m_failedPolls >= kFailedPollsBeforeIdle)
        loseDaemon(*failure);
}

void KuboService::reportUnreachable(const QString &error)
{
    if (m_status == KuboStatus::Ready)
        loseDaemon(error);
}

void KuboService::loseDaemon(const QString &error)
{
    qCInfo(lcKubo).noquote() << QStringLiteral("the daemon stopped answering");
    m_statsTimer->stop();
    m_failedPolls = 0;
    m_peerCount = 0;
    // A launched daemon that no longer answers is hung: end it, so a new start can launch
    // another on the same repository.
    if (QPointer<QProcess> process = m_process) {
        m_process = nullptr;
        endHung(process);
    }
    setStatus(KuboStatus::Idle, error);
}

QString KuboService::repoSizeText() const
{
    if (m_repoSize < 0)
        return {};
    //: The daemon's repository size: "12.3 MB used"
    return tr("%1 used").arg(QLocale().formattedDataSize(m_repoSize, 1, QLocale::DataSizeSIFormat));
}

void KuboService::noteRepoSize(qint64 bytes)
{
    m_repoSize = bytes;
    ++m_repoSizeNotes;
    emit changed();
}

QCoro::Task<> KuboService::endHung(QPointer<QProcess> process)
{
    // A stop in progress like any other: a start waits until the hung daemon is gone.
    QPointer<KuboService> self(this);
    auto stopping = std::make_shared<Stopping>();
    stopping->process = process;
    m_stopping = stopping;
    co_await terminate(process);
    if (self && m_stopping == stopping)
        m_stopping.reset();
    stopping->done->complete();
}

void KuboService::becomeReady()
{
    m_failedPolls = 0;
    setStatus(KuboStatus::Ready);
    emit becameReady();
}

}  // namespace kolvex
