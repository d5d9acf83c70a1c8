#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include "net/http.h"

#include <chrono>
#include <memory>
#include <optional>

class QProcess;
class QTimer;

namespace kolvex {

class LogBook;

class AsyncLatch;
class NodeApi;

// Where the daemon is reached and how long each wait may take. The defaults are the production
// values; tests shorten the timers and move the ports.
struct KuboServiceOptions {
    QString apiHost = QStringLiteral("127.0.0.1");
    quint16 apiPort = 5001;
    quint16 gatewayPort = 8080;
    quint16 swarmPort = 4001;
    std::chrono::milliseconds probeConnectLimit{2000};
    std::chrono::milliseconds probeHeadersLimit{2000};
    std::chrono::milliseconds statsConnectLimit{3000};
    std::chrono::milliseconds versionHeadersLimit{3000};
    std::chrono::milliseconds peersHeadersLimit{5000};
    std::chrono::milliseconds readinessTimeout{60000};
    std::chrono::milliseconds pollInterval{30000};
    std::chrono::milliseconds killWait{5000};
    // Directory holding Resources/kubo; empty: the application bundle, one level above the
    // executable's directory (two levels above the executable itself).
    QString bundleDir;
};

// Keeps one local IPFS daemon available: adopts one that already answers on the API port, or
// finds the executable, initialises the repository, rewrites its network settings, launches
// `daemon`, waits for its readiness line, polls its statistics and stops it again.
// It never throws: failures become status `error` with the text in errorMessage.
class KuboService : public QObject {
    Q_OBJECT
    Q_PROPERTY(KuboStatus status READ status NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // The daemon's last exit code (0 while hasExitCode is false).
    Q_PROPERTY(int lastExitCode READ lastExitCodeValue NOTIFY changed)
    Q_PROPERTY(bool hasExitCode READ hasExitCode NOTIFY changed)
    Q_PROPERTY(int peerCount READ peerCount NOTIFY changed)
    Q_PROPERTY(QString version READ versionValue NOTIFY changed)
    // Bytes the repository takes (repo/stat), -1 until known; "{size} used" in the daemon panel.
    Q_PROPERTY(double repoSize READ repoSizeValue NOTIFY changed)
    Q_PROPERTY(QString repoSizeText READ repoSizeText NOTIFY changed)
    // Where the daemon is reached, as the panel and the banners show it: "127.0.0.1:5001".
    Q_PROPERTY(QString apiAddress READ apiAddress CONSTANT)
    // The local gateway's base URL: "http://127.0.0.1:8080".
    Q_PROPERTY(QString gatewayUrl READ gatewayUrl CONSTANT)
    // The recent output of the daemons this service launched (a LogBook; stdout and stderr,
    // the last 1,000 lines), for the log view.
    Q_PROPERTY(QObject *daemonLog READ daemonLogObject CONSTANT)

public:
    enum class KuboStatus { Idle, Starting, Ready, Error };
    Q_ENUM(KuboStatus)
    // The lower-case name the log and the tray print: "idle", "starting", "ready", "error".
    static QString statusName(KuboStatus status);

    explicit KuboService(KuboServiceOptions options = {}, QObject *parent = nullptr);
    ~KuboService() override;

    KuboStatus status() const { return m_status; }
    // Empty when there is no failure text.
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    const std::optional<QString> &errorText() const { return m_errorMessage; }
    std::optional<int> lastExitCode() const { return m_lastExitCode; }
    int lastExitCodeValue() const { return m_lastExitCode.value_or(0); }
    bool hasExitCode() const { return m_lastExitCode.has_value(); }
    int peerCount() const { return m_peerCount; }
    LogBook &daemonLog() const { return *m_daemonLog; }
    QObject *daemonLogObject() const;
    std::optional<QString> version() const { return m_version; }
    QString versionValue() const { return m_version.value_or(QString()); }
    const KuboServiceOptions &options() const { return m_options; }
    qint64 repoSize() const { return m_repoSize; }
    double repoSizeValue() const { return double(m_repoSize); }
    // "1.2 MB used"; empty while the size is not known.
    QString repoSizeText() const;
    // A size read by another caller (after freeing space), shown at once.
    void noteRepoSize(qint64 bytes);
    QString apiAddress() const;
    // The gateway every caller of the daemon's RPC uses; a refused connection reported to it
    // takes a ready daemon as gone (reportUnreachable).
    NodeApi &node() const { return *m_node; }
    QString gatewayUrl() const;
    // A stop is waiting for the launched daemon to end (the status still reads `ready`).
    bool isStopping() const { return m_stopping != nullptr; }

    // Brings the daemon to `ready` or ends in `error`. A start requested while another one runs
    // waits for that one instead of launching a second daemon; one requested while a stop runs
    // waits for the stop to end first.
    QCoro::Task<> start();
    // Stops polling, terminates a daemon this service launched (SIGTERM, then SIGKILL after the
    // kill wait) and sets `idle` once it is gone, unless a later stop is still at it (that one
    // sets it). A daemon that was adopted keeps running.
    QCoro::Task<> stop();
    QCoro::Task<> restart();

    // Synchronous stop for application exit (also run on QCoreApplication::aboutToQuit and on
    // destruction): a launched daemon gets SIGTERM and up to the kill wait before SIGKILL.
    void shutdown();

    // A caller that met a refused connection on the daemon's API (a pin, say): a ready daemon
    // is taken as gone, so nothing is offered that needs it until a start finds one again.
    void reportUnreachable(const QString &error);

    // Failed statistics polls in a row after which a ready daemon is taken as gone.
    static constexpr int kFailedPollsBeforeIdle = 3;

public slots:
    void startDaemon();
    void stopDaemon();
    void restartDaemon();

signals:
    // After every status change and every successful statistics poll.
    void changed();
    // The status turned `ready`: a daemon was launched or adopted.
    void becameReady();

private:
    struct Launch;
    struct Stopping;
    struct BinaryLookup {
        std::optional<QString> path;
        std::optional<QString> error;  // the lookup itself failed
    };

    QCoro::Task<> startSequence(quint64 generation);
    QCoro::Task<bool> isApiReachable();
    QCoro::Task<BinaryLookup> findBinary();
    // The failure text when the daemon did not answer its version; none otherwise.
    QCoro::Task<std::optional<QString>> fetchStats();
    QCoro::Task<> poll();
    void loseDaemon(const QString &error);
    // Why a node whose config (where: its file or its daemon) exposes the API or the gateway
    // beyond loopback is not run; none for a config that keeps them to this computer.
    std::optional<QString> exposureRefusal(const QByteArray &configJson, const QString &where) const;
    QCoro::Task<std::optional<QString>> adoptedExposureRefusal();
    QCoro::Task<> endHung(QPointer<QProcess> process);
    void becomeReady();
    QCoro::Task<> terminate(QPointer<QProcess> process);
    void setStatus(KuboStatus status, std::optional<QString> error = std::nullopt);
    void onDaemonExited(const std::shared_ptr<Launch> &launch, QProcess *process, int code);
    void cancelStart();
    QString bundleBinary() const;

    KuboServiceOptions m_options;
    KuboStatus m_status = KuboStatus::Idle;
    std::optional<QString> m_errorMessage;
    std::optional<int> m_lastExitCode;
    int m_peerCount = 0;
    qint64 m_repoSize = -1;
    quint64 m_repoSizeNotes = 0;  // sizes noted by other callers so far
    std::optional<QString> m_version;
    QPointer<QProcess> m_process;
    NodeApi *m_node = nullptr;
    QTimer *m_statsTimer = nullptr;
    LogBook *m_daemonLog;
    int m_failedPolls = 0;

    // Bumped by stop: a start sequence or poll from before it ends without touching the state.
    quint64 m_generation = 0;
    std::shared_ptr<AsyncLatch> m_startRun;      // completes when the running start sequence ends
    std::shared_ptr<Launch> m_launch;            // the launch whose readiness is awaited
    std::shared_ptr<Stopping> m_stopping;        // the stop waiting for the launched daemon to end
    bool m_shuttingDown = false;
};

using KuboStatus = KuboService::KuboStatus;

}  // namespace kolvex
