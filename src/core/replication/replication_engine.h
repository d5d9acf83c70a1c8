#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "replication/pinning_service_api.h"
#include "replication/remote_pin_repository.h"
#include "replication/replication_policy.h"

namespace kolvex {

namespace detail {
class ReplicationWaker;
}

// Replicates a collection to one remote service: every asset with a CID is requested once
// (POST /pins), its state kept in remote_pins, statuses asked for in batches of up to 10 CIDs
// less often the longer they stay the same, an asset that leaves the collection removed from the
// service. After a restart it resumes from the table; a request that went out unanswered is
// looked up by CID before it is sent again, so the service never gets one twice. The local pins
// are never touched (a local unpin leaves the remote copy).
class ReplicationEngine : public QObject {
    Q_OBJECT

public:
    enum class State {
        stopped,
        working,       // requests to make or pins to ask about
        upToDate,      // every asset requested, waiting for the next check
        waiting,       // the service said it is busy (429, 503): until its Retry-After
        backingOff,    // no answer, a server fault or a broken answer: trying again later
        unauthorized,  // 401, 403: stopped until the token is updated
        failed,        // the database failed: stopped
    };
    Q_ENUM(State)

    struct Options {
        PollPolicy policy;
        int postBatch = 50;  // requests marked in the table, then sent, then recorded, as one batch
        QString appName = QStringLiteral("kolvex-ipfs");
        std::function<double()> jitter;  // [0, 1); random when empty
    };

    ReplicationEngine(QString serviceId, QString serviceName, std::unique_ptr<PinningServiceApi> api,
                      RemotePinRepository repository, Options options, QObject *parent = nullptr);
    ReplicationEngine(QString serviceId, QString serviceName, std::unique_ptr<PinningServiceApi> api,
                      RemotePinRepository repository, QObject *parent = nullptr)
        : ReplicationEngine(std::move(serviceId), std::move(serviceName), std::move(api), std::move(repository),
                            Options{}, parent)
    {
    }
    ~ReplicationEngine() override;

    const QString &serviceId() const { return m_serviceId; }
    State state() const { return m_state; }
    // What the state means, for the Preferences page.
    QString stateText() const { return m_stateText; }
    // Every row of this service as the engine last wrote it.
    QList<RemotePinRow> rows() const { return m_rows.values(); }
    bool running() const { return m_running; }

    // The assets to replicate (replaces the list; a pass follows).
    void setCollection(QList<ReplicaAsset> collection);
    // The node's addresses (origins are chosen from them).
    void setNodeAddresses(QStringList addresses);
    void start();
    // Ends the run after the exchange in flight; nothing is lost (the table says where it was).
    void stop();
    // Requests every failed asset again.
    void retryFailed();
    // Runs a pass now (a token was updated, the window came back).
    void wake();

signals:
    void stateChanged();
    void rowsChanged();
    // 401 or 403: the service is to be paused until the token is updated.
    void unauthorized();

private:
    struct PassOutcome {
        std::optional<PinningServiceError> error;
        bool again = false;  // more to do at once
    };
    QCoro::Task<> runLoop();
    QCoro::Task<PassOutcome> pass();
    QCoro::Task<> loadRows();
    QCoro::Task<> applyCollection();
    QCoro::Task<> lookUpUnanswered();
    QCoro::Task<> removeLeaving();
    QCoro::Task<bool> requestNew();
    // True when a pin the service lost is to be requested again.
    QCoro::Task<bool> pollDue();
    QCoro::Task<RemotePin> addPin(const RemotePinRow &row);
    // Writes the rows to the table and to memory.
    QCoro::Task<> store(QList<RemotePinRow> rows);
    void setState(State state, QString text);
    void afterFault(const PinningServiceError &error);
    qint64 now() const { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 nextWake() const;
    RemotePinRow checked(RemotePinRow row, const RemotePin &pin) const;

    QString m_serviceId;
    QString m_serviceName;
    std::unique_ptr<PinningServiceApi> m_api;
    RemotePinRepository m_repository;
    Options m_options;

    QHash<QString, RemotePinRow> m_rows;
    bool inCollection(const RemotePinRow &row) const;
    std::optional<ReplicaAsset> assetOf(const RemotePinRow &row) const;

    QHash<PinKeyView, qsizetype> m_collection;  // position in m_collectionList of each asset with a CID (views into it)
    QList<ReplicaAsset> m_collectionList;
    QStringList m_origins;
    bool m_collectionKnown = false;
    bool m_collectionDirty = false;
    bool m_loaded = false;
    bool m_originsRefused = false;  // the service refused origins once: sent without from then on
    bool m_retryFailed = false;

    State m_state = State::stopped;
    QString m_stateText;
    bool m_running = false;
    bool m_stopRequested = false;
    int m_faults = 0;
    qint64 m_resumeAt = 0;
    detail::ReplicationWaker *m_waker = nullptr;  // the run loop's, while it runs
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace kolvex
