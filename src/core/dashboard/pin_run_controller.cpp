#include "dashboard/pin_run_controller.h"

#include <QPointer>

#include <QDebug>

#include <algorithm>
#include <utility>

#include "dashboard/confirm_broker.h"
#include "dashboard/drop_failures.h"
#include "dashboard/run_log.h"
#include "dashboard/toaster.h"
#include "ipfs/kubo_service.h"
#include "pinning/pin_service.h"
#include "util/app_error.h"
#include "util/logging.h"

namespace kolvex {

namespace {

const int kPinAllQuestionAbove = 500;

}  // namespace

QString pinFailedText(const QString &failure, int failures)
{
    const QString text = failure.trimmed().isEmpty() ? PinRunController::tr("No error details recorded.") : failure;
    if (failures > 1) {
        //: The end of a Pin All run in which several assets failed; %1 is the last one's error text
        return PinRunController::tr("%n assets failed to pin. Last error: %1", "", failures).arg(text);
    }
    //: %1 is the daemon's or the download's error text
    return PinRunController::tr("Pin failed: %1").arg(text);
}

PinRunController::PinRunController(PinService *pinService, KuboService *kubo, OperationGate *gate, Toaster *toaster,
                                   ConfirmBroker *confirm, LifetimeGuard::Token alive, QObject *parent)
    : QObject(parent),
      m_pinService(pinService),
      m_kubo(kubo),
      m_toaster(toaster),
      m_confirm(confirm),
      m_gate(gate),
      m_alive(std::move(alive)),
      m_autoPin(new AutoPinner(gate, kubo, this)),
      m_frameTick(new FrameTick([this] { onFrameTick(); }, this))
{
    // New rows pinned automatically: a Pin All of those rows alone, with nothing to enqueue.
    m_autoPin->startRun = [this](QSet<QString> keys) { pinAllTask({}, {}, std::move(keys)); };
    // pinningAll, done and total are the gate's; whatever turns it takes may change them.
    connect(m_gate, &OperationGate::changed, this, &PinRunController::stateChanged);
    connect(m_gate, &OperationGate::progressChanged, this, &PinRunController::progressChanged);
    connect(this, &PinRunController::stateChanged, this, &PinRunController::pinAllEnabledChanged);
    if (m_kubo) {
        connect(m_kubo, &KuboService::changed, this, &PinRunController::pinAllEnabledChanged);
        connect(m_kubo, &KuboService::becameReady, this, &PinRunController::reconcileWithNode);
    }
    if (m_pinService) {
        // The service may outlive this controller.
        QPointer<PinRunController> self(this);
        m_pinService->onNetworkProgress = [self](const QString &key, qint64 blocks) {
            // Only Pin All shows it (a selective pin's row shows its own spinner).
            if (!self || !self->pinningAll())
                return;
            self->m_networkFetchKey = key;
            self->m_networkFetchBlocks = blocks;
            emit self->networkFetchChanged();
        };
    }
    connect(m_gate, &OperationGate::changed, this, [this] {
        if (!pinningAll())
            clearNetworkFetch();
    });
}

bool PinRunController::daemonReady() const
{
    return m_kubo && m_kubo->status() == KuboService::KuboStatus::Ready;
}

bool PinRunController::pinAllEnabled() const
{
    return daemonReady() && m_gate->mayBegin(OperationGate::Operation::PinAll);
}

QString PinRunController::networkFetchText() const
{
    if (m_networkFetchKey.isEmpty())
        return {};
    //: Pin All: the asset in turn comes from other IPFS nodes because the CDN failed
    return tr("Fetching from IPFS peers: %n block(s)", "", int(m_networkFetchBlocks));
}

void PinRunController::clearNetworkFetch()
{
    if (m_networkFetchKey.isEmpty())
        return;
    m_networkFetchKey.clear();
    m_networkFetchBlocks = 0;
    emit networkFetchChanged();
}

QString PinRunController::cancelButtonText() const
{
    if (total() < 1)
        return tr("Cancel");
    //: The cancel button of a running Pin All: done/total
    return tr("Cancel (%1/%2)").arg(done()).arg(total());
}

// m_inFlight follows m_holds key by key: a release costs O(1) here, not a rebuild of the set,
// and the listeners get the keys that changed, not a set to compare.
void PinRunController::keyCame(const QString &key)
{
    m_inFlight.insert(key);
    if (!m_inFlightRemoved.remove(key))
        m_inFlightAdded.insert(key);
    m_inFlightDirty = true;
}

void PinRunController::keyWent(const QString &key)
{
    m_inFlight.remove(key);
    if (!m_inFlightAdded.remove(key))
        m_inFlightRemoved.insert(key);
    m_inFlightDirty = true;
}

void PinRunController::hold(const QSet<QString> &keys)
{
    for (const QString &key : keys) {
        if (++m_holds[key] == 1)
            keyCame(key);
    }
    publishInFlight();
}

void PinRunController::release(const QString &key)
{
    releaseAll({key});
}

void PinRunController::releaseAll(const QSet<QString> &keys)
{
    for (const QString &key : keys) {
        const auto found = m_holds.find(key);
        if (found != m_holds.end() && --*found <= 0) {
            m_holds.erase(found);
            keyWent(key);
        }
    }
    publishInFlight();
}

void PinRunController::forgetInFlight()
{
    // Queued events name rows of the old table: they go out first, then everything is let go.
    flushProgress();
    const QList<QString> held = m_holds.keys();
    m_holds.clear();
    for (const QString &key : held)
        keyWent(key);
    publishInFlight();
}

void PinRunController::publishInFlight()
{
    if (!m_inFlightDirty)
        return;
    m_inFlightDirty = false;
    m_gate->setRowsInFlight(!m_inFlight.isEmpty());
    if (!m_inFlightAdded.isEmpty() || !m_inFlightRemoved.isEmpty())
        emit inFlightChanged();
    m_inFlightAdded.clear();
    m_inFlightRemoved.clear();
}

void PinRunController::setProgress(int done, int total)
{
    if (pinningAll())
        m_gate->setProgress(done, total);
}

void PinRunController::queueProgress(const PinProgress &progress)
{
    if (progress.pin.pinKey() == m_networkFetchKey)
        clearNetworkFetch();
    m_queuedPins.append(progress.pin);
    m_queuedDone = progress.completed;
    m_queuedTotal = progress.total;
    m_progressQueued = true;
    // Ticking: a frame went out within the last tick; the next tick takes this event along.
    if (m_frameTick->running())
        return;
    flushProgress();
    m_frameTick->start();
}

void PinRunController::onFrameTick()
{
    // A tick with nothing to show: the run has gone quiet, the next event goes out at once.
    if (!m_progressQueued) {
        m_frameTick->stop();
        return;
    }
    flushProgress();
}

void PinRunController::flushProgress()
{
    if (!m_progressQueued)
        return;
    m_progressQueued = false;
    if (!m_alive) {
        m_queuedPins.clear();
        m_queuedReleases.clear();
        return;
    }
    const QList<Pin> pins = std::exchange(m_queuedPins, {});
    const QSet<QString> released = std::exchange(m_queuedReleases, {});
    emit pinsUpdated(pins);
    releaseAll(released);
    setProgress(m_queuedDone, m_queuedTotal);
    m_toaster->show(tr("Pinning %1/%2…").arg(m_queuedDone).arg(m_queuedTotal), false);
}

void PinRunController::cancelPinAll()
{
    m_cancelRequested = true;
    emit stateChanged();
}

// ---------------------------------------------------------------- reconcile

void PinRunController::reconcileWithNode()
{
    auto task = reconcileTask();
    dropFailures(std::move(task));
}

QCoro::Task<> PinRunController::reconcileTask()
{
    // Rows a pin is about to mark could be read as missing from a list taken before it.
    if (busy() || m_reconciling)
        co_return;
    const LifetimeGuard::Token alive = m_alive;
    PinService *service = m_pinService;
    PinRunController *self = this;
    m_reconciling = true;
    int returned = 0;
    try {
        std::function<bool()> mayWrite = [alive, self] { return alive && !self->busy(); };
        returned = co_await service->reconcile(std::move(mayWrite));
    } catch (...) {
        // No list, no change: the rows stay as they are until the next chance.
        qCInfo(lcDashboard).noquote() << QStringLiteral("pins not checked against the node: %1")
                                 .arg(errorText(std::current_exception()));
    }
    if (!alive)
        co_return;
    m_reconciling = false;
    if (returned == 0)
        co_return;
    co_await reloadRows();
    if (!alive)
        co_return;
    m_toaster->show(tr("%n assets were no longer pinned on this node and are queued again.", nullptr, int(returned)),
                    false, true);
}

// ---------------------------------------------------------------- Pin All

QCoro::Task<> PinRunController::pinAllTask(QList<OwnedPrint> prints, QList<SetDocument> sets,
                                           QSet<QString> collectionKeys)
{
    const LifetimeGuard::Token alive = m_alive;
    PinService *service = m_pinService;
    // A second request (Retry all, the shortcut) joins the run under way instead of racing it.
    if (!m_gate->mayBegin(OperationGate::Operation::PinAll))
        co_return;
    m_cancelRequested = false;
    m_gate->begin(OperationGate::Operation::PinAll);
    m_toaster->show(tr("Preparing pins…"), false);
    QSet<QString> own;  // the keys this run still holds
    // Rows a selective pin is taking already are its to finish: not downloaded twice.
    collectionKeys -= m_inFlight;
    // The log explains what the toasts and the failed-pins banner sum up.
    RunLog log(lcPin, QStringLiteral("Pin All"));
    PinAllCounts logged;
    QString outcome = QStringLiteral("ended");
    log.started();

    try {
        co_await service->enqueueAll(std::move(prints), std::move(sets));
        // One read of the rows serves the question, the screen and the run's keys. Rows another
        // account left pending are not this collection's to count or pin.
        QList<Pin> rows;
        if (alive)
            rows = co_await reloadRows();
        if (alive) {
            for (const Pin &pin : std::as_const(rows)) {
                if (pin.status == PinStatus::pending && collectionKeys.contains(pin.pinKey()))
                    own.insert(pin.pinKey());
            }
        }
        const qint64 count = own.size();
        logged.rows = int(count);
        bool go = true;
        if (count > kPinAllQuestionAbove && alive) {
            QString text = tr("Would you like to pin all %L1 images associated with your collectibles? "
                              "This could take several minutes.")
                               .arg(count);
            auto question = m_confirm->confirm(tr("Pin All Images?"), std::move(text), tr("Cancel"),
                                               tr("Yes, Pin All"));
            go = co_await std::move(question);
            if (!go) {
                own.clear();  // never held
                outcome = QStringLiteral("cancelled at the question");
            }
            if (!go && alive) {
                m_gate->end(OperationGate::Operation::PinAll);
                m_toaster->show(tr("Pinning cancelled."), false, true);
            }
        }
        if (go && alive) {
            hold(own);

            PinRunController *self = this;
            std::function<bool()> shouldCancel = [alive, self] { return !alive || self->m_cancelRequested; };
            auto run = service->pinAllPendingWithProgress(std::move(shouldCancel), collectionKeys);
            // The run goes on past an asset that fails (and ends at a failure of the node): one
            // toast at the end counts them and names the last.
            std::optional<QString> failure;
            int failures = 0;
            auto it = co_await run.begin();
            while (it != run.end()) {
                if (!alive) {
                    outcome = QStringLiteral("stopped (the dashboard closed)");
                    break;  // leaving the loop destroys the run before its next asset
                }
                const PinProgress progress = *it;
                if (progress.pin.status == PinStatus::error) {
                    failure = progress.pin.errorMessage.value_or(QString());
                    ++failures;
                    log.failed(progress.pin.nftId, progress.pin.assetUrl, *failure);
                }
                logged.note(progress.pin.status, progress.total);
                if (own.remove(progress.pin.pinKey()))
                    m_queuedReleases.insert(progress.pin.pinKey());
                queueProgress(progress);
                co_await ++it;
            }
            if (alive) {
                flushProgress();
                if (m_cancelRequested)
                    m_toaster->show(tr("Pinning cancelled."), false, true);
                else
                    showBatchEndToast(failure, failures);
            }
            if (alive && m_cancelRequested)
                outcome = QStringLiteral("cancelled");
        }
    } catch (...) {
        const QString error = errorText(std::current_exception());
        outcome = QStringLiteral("failed (%1)").arg(loggedReason(error));
        if (alive) {
            flushProgress();
            showBatchEndToast(error);
        }
    }
    log.ended(outcome, logged.text());
    if (alive) {
        flushProgress();
        m_gate->end(OperationGate::Operation::PinAll);
        releaseAll(own);
        // What the run left pinned is checked against what the node really holds.
        if (daemonReady())
            reconcileWithNode();
    }
}

// ---------------------------------------------------------------- selective pin, unpin

void PinRunController::pinPins(QList<Pin> pins)
{
    pinPinsTask(std::move(pins));
}

QCoro::Task<> PinRunController::pinPinsTask(QList<Pin> pins)
{
    const LifetimeGuard::Token alive = m_alive;
    PinService *service = m_pinService;
    // Each asset once: the same row reached through two variant groups is one download.
    QSet<QString> own;
    QList<Pin> rows;
    for (const Pin &pin : pins) {
        if (!own.contains(pin.pinKey())) {
            own.insert(pin.pinKey());
            rows.append(pin);
        }
    }
    ++m_selectiveRuns;
    hold(own);
    m_toaster->show(tr("Pinning…"), false);

    try {
        std::optional<QString> failure;
        int failures = 0;
        for (const Pin &row : std::as_const(rows)) {
            // Goes on after a failed asset and after the screen has gone away. A row pinned
            // meanwhile (by Pin All or an earlier batch) is left as it is.
            const std::optional<Pin> before = co_await service->repository.getOne(row.nftId, row.assetUrl);
            if (!before || before->status != PinStatus::pinned)
                co_await service->pinAsset(row.nftId, row.assetUrl, row.cid);
            const std::optional<Pin> fresh = co_await service->repository.getOne(row.nftId, row.assetUrl);
            if (fresh && fresh->status == PinStatus::error) {
                failure = fresh->errorMessage.value_or(QString());
                ++failures;
                RunLog(lcPin, QStringLiteral("Selective pin")).failed(fresh->nftId, fresh->assetUrl, *failure);
            }
            if (!alive)
                continue;
            flushProgress();  // Pin All's queued view of this row is older than this one
            if (fresh)
                emit pinUpdated(*fresh);
            if (own.remove(row.pinKey()))
                release(row.pinKey());
        }
        if (alive)
            showBatchEndToast(failure, failures);
    } catch (...) {
        if (alive)
            showBatchEndToast(errorText(std::current_exception()));
    }
    if (alive) {
        --m_selectiveRuns;
        releaseAll(own);
    }
}

QCoro::Task<QList<Pin>> PinRunController::reloadRows()
{
    const LifetimeGuard::Token alive = m_alive;
    QList<Pin> rows = co_await m_pinService->repository.getAll();
    if (alive)
        emit pinsReloaded(rows);
    co_return rows;
}

void PinRunController::showBatchEndToast(const std::optional<QString> &failure, int failures)
{
    if (failure)
        m_toaster->show(pinFailedText(*failure, failures), false, true);
    else
        m_toaster->show(tr("Pinned successfully."), true, true);
}

void PinRunController::unpinPin(Pin pin)
{
    unpinPinTask(std::move(pin));
}

QCoro::Task<> PinRunController::unpinPinTask(Pin pin)
{
    const LifetimeGuard::Token alive = m_alive;
    PinService *service = m_pinService;
    flushProgress();  // a queued event of this row must not land after the unpin
    m_toaster->show(tr("Unpinning…"), false);
    // An unpinned row is pending again, not pinning.
    if (m_holds.remove(pin.pinKey())) {
        keyWent(pin.pinKey());
        publishInFlight();
    }
    try {
        co_await service->unpinAsset(std::move(pin));
        if (!alive)
            co_return;
        co_await reloadRows();
        if (alive)
            m_toaster->show(tr("Unpinned."), true, true);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (alive)
            m_toaster->show(tr("Unpin failed: %1").arg(error), false, true);
    }
}

}  // namespace kolvex
