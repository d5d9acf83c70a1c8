#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "dashboard/auto_pinner.h"
#include "dashboard/frame_tick.h"
#include "dashboard/lifetime_guard.h"
#include "dashboard/operation_gate.h"
#include "store/pin.h"

namespace kolvex {

class ConfirmBroker;
class KuboService;
class PinService;
struct PinProgress;
class Toaster;

// The toast at the end of a pin run or batch that failed: "Pin failed: " and the failure's text,
// or the error dialog's words when none was recorded; when several assets failed, their number
// and the last failure's text (a run that ended at the node's failure names that one).
QString pinFailedText(const QString &failure, int failures = 1);

// Everything that pins or unpins from the dashboard: Pin All with its progress and cancel, the
// selective pins of tree rows, unpin, and the check of the rows against what the node holds. It
// keeps the keys of the rows being pinned (inFlightChanged) and hands every row it changes back
// through pinUpdated, pinsUpdated and pinsReloaded.
class PinRunController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool pinningAll READ pinningAll NOTIFY stateChanged)
    Q_PROPERTY(bool cancelRequested READ cancelRequested NOTIFY stateChanged)
    // Only while the daemon is ready and the operation gate lets Pin All begin.
    Q_PROPERTY(bool pinAllEnabled READ pinAllEnabled NOTIFY pinAllEnabledChanged)
    Q_PROPERTY(int done READ done NOTIFY progressChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)
    Q_PROPERTY(QString cancelButtonText READ cancelButtonText NOTIFY progressChanged)
    // While the asset in turn is being fetched from IPFS peers (the CDN failed): how far along.
    Q_PROPERTY(QString networkFetchText READ networkFetchText NOTIFY networkFetchChanged)
    // "Pin new collectibles automatically": its runs are Pin All runs of the new rows.
    Q_PROPERTY(kolvex::AutoPinner *autoPin READ autoPin CONSTANT)

public:
    // alive: the owner's guard; the runs stop touching anything once it has ended.
    PinRunController(PinService *pinService, KuboService *kubo, OperationGate *gate, Toaster *toaster,
                     ConfirmBroker *confirm, LifetimeGuard::Token alive, QObject *parent = nullptr);

    bool pinningAll() const { return m_gate->current() == OperationGate::Operation::PinAll; }
    bool cancelRequested() const { return m_cancelRequested; }
    bool pinAllEnabled() const;
    int done() const { return pinningAll() ? m_gate->done() : 0; }
    int total() const { return pinningAll() ? m_gate->total() : 0; }
    QString cancelButtonText() const;
    QString networkFetchText() const;
    bool daemonReady() const;
    const QSet<QString> &inFlightKeys() const { return m_inFlight; }
    // The keys that came and went since the last inFlightChanged (each in one of the two).
    const QSet<QString> &inFlightAdded() const { return m_inFlightAdded; }
    const QSet<QString> &inFlightRemoved() const { return m_inFlightRemoved; }
    // Pin All or a selective pin is running.
    bool busy() const { return pinningAll() || m_selectiveRuns > 0; }
    // The rows are being checked against what the node holds.
    bool reconciling() const { return m_reconciling; }
    AutoPinner *autoPin() const { return m_autoPin; }

    // Enqueues the fandom's assets, asks above 500 pending rows, then pins every pending row of
    // the signed-in collection (collectionKeys: the pin keys of every asset of the collection)
    // that no selective pin is taking already. Does nothing while a Pin All or an archive
    // action runs: one run at a time.
    QCoro::Task<> pinAllTask(QList<OwnedPrint> prints, QList<SetDocument> sets, QSet<QString> collectionKeys);
    // Pins each distinct row once, skipping rows pinned by the time their turn comes.
    QCoro::Task<> pinPinsTask(QList<Pin> pins);
    QCoro::Task<> unpinPinTask(Pin pin);
    QCoro::Task<> reconcileTask();
    void pinPins(QList<Pin> pins);
    void unpinPin(Pin pin);
    // Every row was reset: nothing is shown as pinning any more (the runs go on with their lists).
    void forgetInFlight();

public slots:
    void cancelPinAll();
    // Returns rows the daemon no longer holds to pending (not while anything pins), with a toast
    // counting them; runs by itself when the daemon turns ready and after Pin All.
    void reconcileWithNode();

signals:
    void stateChanged();
    void progressChanged();
    void networkFetchChanged();
    // inFlightKeys() changed, by inFlightAdded() and inFlightRemoved().
    void inFlightChanged();
    // Also on every change of the daemon and of the operation gate.
    void pinAllEnabledChanged();
    // A row a selective pin finished, as the table holds it now.
    void pinUpdated(const Pin &pin);
    // Several rows at once (Pin All's events of one frame), in order.
    void pinsUpdated(const QList<Pin> &pins);
    // Every row as the table holds it now, read after a run changed rows the screens do not know.
    void pinsReloaded(const QList<Pin> &rows);

private:
    // A key is in flight while a run or batch that will still pin it holds it; each releases
    // its own keys, one by one as their pins end, so one run never clears another's.
    void hold(const QSet<QString> &keys);
    void release(const QString &key);
    void releaseAll(const QSet<QString> &keys);
    // m_inFlight gains or loses one key; the change is noted for the next publishInFlight.
    void keyCame(const QString &key);
    void keyWent(const QString &key);
    void publishInFlight();
    void setProgress(int done, int total);
    // The network fetch in hand is over (its row's event came, or the run ended).
    void clearNetworkFetch();
    // Pin All's progress events reach the screens at most once a frame: a burst of events costs
    // one round of bindings, layout and painting, not one per asset. The first event after a
    // quiet frame goes out at once; the rest go out on the animation timer's tick (m_frameTick),
    // the one that turns the spinners, so progress and spinners share their frame. The last one
    // is always published (flushProgress) before anything else the run shows or does.
    void queueProgress(const PinProgress &progress);
    void onFrameTick();
    void flushProgress();
    // The end of a pin run or batch: a success only when none of its assets failed and nothing
    // was raised; otherwise one toast for all its failures (pinFailedText).
    void showBatchEndToast(const std::optional<QString> &failure, int failures = 1);
    // Reads every row, hands them out through pinsReloaded and returns them.
    QCoro::Task<QList<Pin>> reloadRows();

    PinService *m_pinService;
    KuboService *m_kubo;
    Toaster *m_toaster;
    ConfirmBroker *m_confirm;
    OperationGate *m_gate;
    LifetimeGuard::Token m_alive;
    AutoPinner *m_autoPin;

    bool m_cancelRequested = false;
    bool m_reconciling = false;
    int m_selectiveRuns = 0;
    QHash<QString, int> m_holds;
    QSet<QString> m_inFlight;
    QSet<QString> m_inFlightAdded;
    QSet<QString> m_inFlightRemoved;
    bool m_inFlightDirty = false;

    // Progress events not yet published, in order; the newest figures and toast text.
    QList<Pin> m_queuedPins;
    QSet<QString> m_queuedReleases;
    int m_queuedDone = 0;
    int m_queuedTotal = 0;
    bool m_progressQueued = false;
    FrameTick *m_frameTick;
    // The key and block count of the network fetch in hand; empty key: none.
    QString m_networkFetchKey;
    qint64 m_networkFetchBlocks = 0;
};

}  // namespace kolvex
