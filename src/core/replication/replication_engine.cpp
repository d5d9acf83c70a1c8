/*
 * Keeps the pins on one remote service in step with the collection. runLoop() repeats pass() and
 * sleeps in between until a check is due, a fault's delay is over or wake() is called. The public
 * calls only set data and flags and wake the loop, so requests to the service and changes to
 * m_rows happen in its coroutine alone, one after another. m_rows is saved through the repository
 * as it changes, which lets a later engine carry on from there. After a wait the shared alive flag
 * tells whether the engine still exists; if not, EngineEnded unwinds the coroutines.
 */
#include "replication/replication_engine.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>

#include <QTimer>

#include <coroutine>
#include <limits>

#include <algorithm>

#include "util/logging.h"

namespace kolvex {
namespace {

// Raised after a co_await that resumed when the engine was gone: the coroutines unwind without
// touching it.
struct EngineEnded {};

// The flag is shared so that it outlives the engine: the destructor sets it to false, and a
// coroutine with its own copy of the pointer can still read it when the engine's members are gone.
void ensureAlive(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw EngineEnded{};
}

// The most distinct CIDs put into one list request; both the look-up and the polling split their
// work by it.
constexpr int kCidsPerList = 10;

}  // namespace

namespace detail {
// The run loop's sleep: resumed once, when its time is up or on wake(), always from the event loop
// (a posted call), never inside the caller of wake(), which may be about to end the engine. Owned
// by the loop's frame, so an engine that ends can still wake it; deleted later, never inside its
// own event.
class ReplicationWaker : public QObject {
public:
    ReplicationWaker()
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &ReplicationWaker::wake);
    }
    void wake()
    {
        // Taking the handle out makes the resume happen once: a second wake(), or the timer firing
        // after a wake(), finds nothing and returns. A wake() while no one sleeps is not
        // remembered either, so callers also leave a flag that the loop reads.
        const std::coroutine_handle<> waiting = std::exchange(m_waiting, {});
        if (!waiting)
            return;
        m_timer.stop();
        QMetaObject::invokeMethod(this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    // Sleeps until wake() or for ms (negative: until wake()).
    auto sleep(qint64 ms)
    {
        struct Awaiter {
            ReplicationWaker *waker;
            qint64 ms;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) noexcept
            {
                waker->m_waiting = h;
                // QTimer takes an int, so a longer wait is cut to about 24.8 days. Waking early
                // does no harm: the loop makes one more pass and works out its wait again.
                if (ms >= 0)
                    waker->m_timer.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{this, ms};
    }

private:
    QTimer m_timer;
    std::coroutine_handle<> m_waiting;
};
}  // namespace detail

using detail::ReplicationWaker;

ReplicationEngine::ReplicationEngine(QString serviceId, QString serviceName, std::unique_ptr<PinningServiceApi> api,
                                     RemotePinRepository repository, Options options, QObject *parent)
    : QObject(parent),
      m_serviceId(std::move(serviceId)),
      m_serviceName(std::move(serviceName)),
      m_api(std::move(api)),
      m_repository(repository),
      m_options(std::move(options))
{
}

ReplicationEngine::~ReplicationEngine()
{
    *m_alive = false;
    // The alive flag is already false here. The posted resume lets a sleeping loop run into
    // ensureAlive() and end, which frees its frame and the waker with it.
    if (m_waker)
        m_waker->wake();
}

void ReplicationEngine::setCollection(QList<ReplicaAsset> collection)
{
    m_collectionList = std::move(collection);
    // Built after the move, since the positions refer to the list just stored. The two have to be
    // replaced together.
    m_collection = assetPositions(m_collectionList);
    m_collectionKnown = true;
    // Tells applyCollection() to compare again. If a pass is running, the flag stays set and the
    // loop starts another pass instead of sleeping.
    m_collectionDirty = true;
    wake();
}

bool ReplicationEngine::inCollection(const RemotePinRow &row) const
{
    return m_collection.contains(PinKeyView{row.nftId, row.assetUrl});
}

std::optional<ReplicaAsset> ReplicationEngine::assetOf(const RemotePinRow &row) const
{
    const auto found = m_collection.constFind(PinKeyView{row.nftId, row.assetUrl});
    if (found == m_collection.constEnd())
        return std::nullopt;
    return m_collectionList.at(found.value());
}

void ReplicationEngine::setNodeAddresses(QStringList addresses)
{
    m_origins = publicOrigins(addresses);
}

void ReplicationEngine::start()
{
    // Clearing the request before looking at m_running means that stop() followed at once by
    // start() keeps the present loop going, and no second one is started beside it.
    m_stopRequested = false;
    if (m_running) {
        wake();
        return;
    }
    m_running = true;
    runLoop();
}

// Only asks: the loop ends when it next looks at the flag, so a request already on its way to the
// service is not cut off.
void ReplicationEngine::stop()
{
    m_stopRequested = true;
    wake();
}

void ReplicationEngine::retryFailed()
{
    m_retryFailed = true;
    wake();
}

void ReplicationEngine::wake()
{
    // Drops a fault's delay too, so that a new collection or "Retry failed" does not have to sit
    // out the back-off.
    m_resumeAt = 0;
    if (m_waker)
        m_waker->wake();
}

void ReplicationEngine::setState(State state, QString text)
{
    if (state == m_state && text == m_stateText)
        return;
    m_state = state;
    m_stateText = std::move(text);
    emit stateChanged();
}

// A fault's delay comes before the checks that are due, or a row already overdue would have the
// service asked again at once. Otherwise it is the earliest check among rows that have a request,
// have not failed and are still in the collection. The largest qint64 means there is nothing to
// wait for but wake().
qint64 ReplicationEngine::nextWake() const
{
    if (m_resumeAt > 0)
        return m_resumeAt;
    qint64 next = std::numeric_limits<qint64>::max();
    for (const RemotePinRow &row : m_rows)
        if (!row.requestId.isEmpty() && row.status != RemoteStatus::failed && inCollection(row))
            next = std::min(next, row.nextCheckAt);
    return next;
}

QCoro::Task<> ReplicationEngine::runLoop()
{
    auto alive = m_alive;
    // The coroutine's frame owns the waker, and m_waker only points to it. deleteLater() is needed
    // because the frame can end inside the waker's own posted call.
    std::shared_ptr<ReplicationWaker> waker(new ReplicationWaker, [](ReplicationWaker *w) { w->deleteLater(); });
    m_waker = waker.get();
    try {
        while (!m_stopRequested) {
            PassOutcome outcome = co_await pass();
            ensureAlive(alive);
            // A refused token or a failure ends the loop instead of being tried again; start() can
            // run it anew.
            if (m_stopRequested || m_state == State::unauthorized || m_state == State::failed)
                break;
            if (outcome.error) {
                afterFault(*outcome.error);
            } else {
                m_faults = 0;
                m_resumeAt = 0;
                // Something came in during the pass, or the pass left work over, so the next one
                // starts without a sleep.
                if (outcome.again || m_collectionDirty || m_retryFailed)
                    continue;
                if (!m_collectionKnown) {
                    // Nothing can be decided before the collection arrives, since every stored pin
                    // would look as if it had left. The wait has no time limit, and
                    // setCollection() ends it.
                    co_await waker->sleep(-1);
                    ensureAlive(alive);
                    continue;
                }
                int pending = 0;
                for (const RemotePinRow &row : std::as_const(m_rows))
                    if ((row.status == RemoteStatus::queued || row.status == RemoteStatus::pinning)
                        && inCollection(row))
                        ++pending;
                if (pending > 0)
                    setState(State::working, tr("Waiting for the service to pin %n assets", nullptr, pending));
                else
                    setState(State::upToDate, tr("Up to date"));
            }
            const qint64 wakeAt = nextWake();
            // No due time becomes -1, sleep until woken, and an overdue one becomes 0, no sleep at
            // all. With a check due at 5000 and the clock at 4200 the loop sleeps 800 ms.
            const qint64 waitMs = wakeAt == std::numeric_limits<qint64>::max() ? -1 : std::max<qint64>(0, wakeAt - now());
            if (waitMs != 0) {
                co_await waker->sleep(waitMs);
                ensureAlive(alive);
            }
        }
        // Both are reset before setState(), because a slot on stateChanged may call start() and
        // must find the loop ended. The state of a refused token stays as it is, so that its text
        // is not replaced by "Stopped".
        m_running = false;
        m_waker = nullptr;
        if (m_state != State::unauthorized && m_state != State::failed)
            setState(State::stopped, tr("Stopped"));
    } catch (const EngineEnded &) {
        // The engine is gone; its frame holds nothing of it any more.
    } catch (const std::exception &e) {
        if (!*alive)
            co_return;
        m_running = false;
        m_waker = nullptr;
        qCWarning(lcReplication).noquote() << QStringLiteral("%1: replication stopped: %2").arg(m_serviceName,
                                                                                               QString::fromUtf8(e.what()));
        setState(State::failed, tr("Replication stopped: %1").arg(QString::fromUtf8(e.what()).toHtmlEscaped()));
    }
}

// Sets when the loop may try again and says so in the state text. A busy service that names a time
// gets just that; every other fault waits for a back-off worked out from the number of faults in a
// row, which a pass without one sets back to 0.
void ReplicationEngine::afterFault(const PinningServiceError &error)
{
    using Kind = PinningServiceError::Kind;
    ++m_faults;
    const QString words = describeServiceError(error);
    if (error.kind() == Kind::busy && error.details().retryAfter) {
        const auto wait = std::chrono::milliseconds(*error.details().retryAfter);
        m_resumeAt = now() + wait.count();
        // The delay is in milliseconds and is cut to whole seconds for the text: 2500 shows as 2,
        // and anything under a second shows as 1 instead of 0.
        setState(State::waiting, tr("The service is busy; trying again in %n s", nullptr, int(std::max<qint64>(1, wait.count() / 1000))));
        return;
    }
    const double jitter = m_options.jitter ? m_options.jitter() : QRandomGenerator::global()->generateDouble();
    const auto wait = backoffDelay(m_faults, jitter, m_options.policy);
    m_resumeAt = now() + wait.count();
    setState(State::backingOff, tr("%1 (trying again in %n s)", nullptr, int(std::max<qint64>(1, wait.count() / 1000))).arg(words));
}

// One round of work, in an order that matters. Requests without a known answer are looked up
// before anything is removed or sent, or the same pin might be asked for twice; pins that leave go
// before new ones are requested. A refused token ends the round with its signal, and any other
// service error is handed to the loop in the outcome.
QCoro::Task<ReplicationEngine::PassOutcome> ReplicationEngine::pass()
{
    auto alive = m_alive;
    PassOutcome outcome;
    try {
        if (!m_loaded) {
            co_await loadRows();
            ensureAlive(alive);
        }
        if (!m_collectionKnown) {
            setState(State::working, tr("Waiting for the collection"));
            co_return outcome;
        }
        setState(State::working, tr("Replicating"));
        co_await applyCollection();
        ensureAlive(alive);
        co_await lookUpUnanswered();
        ensureAlive(alive);
        co_await removeLeaving();
        ensureAlive(alive);
        outcome.again = co_await requestNew();
        ensureAlive(alive);
        // pollDue() stands on the left so that it runs even when requestNew() has already asked
        // for another pass; the other way round, || would skip the polling while a long queue is
        // being sent.
        outcome.again = co_await pollDue() || outcome.again;
    } catch (const PinningServiceError &e) {
        ensureAlive(alive);
        if (e.kind() == PinningServiceError::Kind::unauthorized) {
            qCWarning(lcReplication).noquote() << QStringLiteral("%1 refused the access token").arg(m_serviceName);
            setState(State::unauthorized,
                     tr("%1 refused the access token. Update it in Preferences.").arg(m_serviceName.toHtmlEscaped()));
            emit unauthorized();
            co_return outcome;
        }
        qCInfo(lcReplication).noquote() << QStringLiteral("%1: %2").arg(m_serviceName, e.message());
        outcome.error = e;
    }
    co_return outcome;
}

QCoro::Task<> ReplicationEngine::loadRows()
{
    const QList<RemotePinRow> rows = co_await m_repository.rows(m_serviceId);
    ensureAlive(m_alive);
    m_rows.clear();
    for (const RemotePinRow &row : rows)
        m_rows.insert(row.pinKey(), row);
    m_loaded = true;
    emit rowsChanged();
}

// The rows go into m_rows before the save, so code that runs during the wait already sees them.
// rowsChanged follows only when the save is done.
QCoro::Task<> ReplicationEngine::store(QList<RemotePinRow> rows)
{
    auto alive = m_alive;
    for (const RemotePinRow &row : rows)
        m_rows.insert(row.pinKey(), row);
    co_await m_repository.save(std::move(rows));
    ensureAlive(alive);
    emit rowsChanged();
}

QCoro::Task<> ReplicationEngine::applyCollection()
{
    auto alive = m_alive;
    if (m_retryFailed) {
        QList<RemotePinRow> retried;
        for (RemotePinRow row : std::as_const(m_rows)) {
            if (row.status != RemoteStatus::failed || !inCollection(row))
                continue;
            // A failed request stays on the service as a record: it is removed, then asked again.
            if (!row.requestId.isEmpty()) {
                try {
                    co_await m_api->remove(row.requestId);
                } catch (const PinningServiceError &e) {
                    // Not found means that the record has already gone, which is what was wanted.
                    // It also makes a retry repeatable: if a later removal throws, m_retryFailed
                    // stays set, and the next pass meets this answer for the requests already
                    // removed.
                    if (e.kind() != PinningServiceError::Kind::notFound)
                        throw;
                }
                ensureAlive(alive);
            }
            // Without a request id and with the status queued, the row is one that requestNew()
            // picks up.
            row.requestId.clear();
            row.status = RemoteStatus::queued;
            row.reason.clear();
            row.stableChecks = 0;
            row.nextCheckAt = 0;
            retried.append(row);
        }
        co_await store(retried);
        ensureAlive(alive);
        m_retryFailed = false;
    }
    if (!m_collectionDirty)
        co_return;
    // Cleared before the comparison and its wait, so that a collection set while the rows are
    // being saved raises the flag again and is not lost.
    m_collectionDirty = false;
    const ReconcilePlan plan = reconcile(m_serviceId, m_collectionList, m_rows);
    QSet<QString> leavingKeys;
    for (const RemotePinRow &row : plan.leaving)
        leavingKeys.insert(row.pinKey());
    QList<RemotePinRow> added;
    // Old and new rows of such an asset share one key, so storing the new one now would overwrite
    // the request id that removeLeaving() needs. That method makes the fresh row once the old
    // request is gone.
    for (const RemotePinRow &row : plan.added)
        if (!leavingKeys.contains(row.pinKey()))  // a changed CID: its old request goes first
            added.append(row);
    co_await store(added);
}

// Settles the rows marked as being sent that have no request id, as a crash or a lost answer
// leaves them. If the service lists a pin for the CID, the row takes it over; if not, the mark is
// dropped and requestNew() may send it.
QCoro::Task<> ReplicationEngine::lookUpUnanswered()
{
    auto alive = m_alive;
    QList<RemotePinRow> unanswered;
    for (const RemotePinRow &row : std::as_const(m_rows))
        if (row.requesting && row.requestId.isEmpty())
            unanswered.append(row);
    for (qsizetype i = 0; i < unanswered.size(); i += kCidsPerList) {
        const QList<RemotePinRow> batch = unanswered.mid(i, kCidsPerList);
        QStringList cids;
        for (const RemotePinRow &row : batch)
            if (!cids.contains(row.cid))
                cids.append(row.cid);
        const RemotePinList found = co_await m_api->list(cids);
        ensureAlive(alive);
        QList<RemotePinRow> updated;
        for (RemotePinRow row : batch) {
            const RemotePin *match = nullptr;
            for (const RemotePin &pin : found.results) {
                if (pin.cid != row.cid)
                    continue;
                // The first pin with the CID will do, but one whose "asset" entry names this row
                // replaces it, since several assets can share a CID.
                if (!match || pin.meta.value(QStringLiteral("asset")) == row.pinKey())
                    match = &pin;
            }
            row.requesting = false;
            if (match)
                row = checked(row, *match);
            updated.append(row);
        }
        co_await store(updated);
        ensureAlive(alive);
    }
}

// Takes off the service the pins whose asset has left the collection or now has another CID. The
// rows are erased only after all the removals; if one of them throws, the next pass repeats those
// already done and takes "not found" as success.
QCoro::Task<> ReplicationEngine::removeLeaving()
{
    auto alive = m_alive;
    QList<RemotePinRow> gone;
    QList<RemotePinRow> comeBack;
    // A copy of the rows, because the loop waits for the service between its steps.
    const QList<RemotePinRow> rows = m_rows.values();
    for (const RemotePinRow &row : rows) {
        // A copy: the collection may change while the service is asked.
        const std::optional<ReplicaAsset> asset = assetOf(row);
        if (asset && asset->cid == row.cid)
            continue;
        if (row.requesting)
            continue;  // looked up first (next pass)
        if (!row.requestId.isEmpty()) {
            try {
                co_await m_api->remove(row.requestId);
            } catch (const PinningServiceError &e) {
                if (e.kind() != PinningServiceError::Kind::notFound)
                    throw;
            }
            ensureAlive(alive);
        }
        gone.append(row);
        // The asset is still there with a new CID: it gets an empty row, without the old request
        // id, for requestNew() to send.
        if (asset) {
            RemotePinRow fresh;
            fresh.serviceId = m_serviceId;
            fresh.nftId = asset->nftId;
            fresh.assetUrl = asset->assetUrl;
            fresh.cid = asset->cid;
            comeBack.append(fresh);
        }
    }
    if (gone.isEmpty())
        co_return;
    // The old rows go before the new ones are stored. Both have the same key, so the other order
    // would remove the fresh rows.
    for (const RemotePinRow &row : gone)
        m_rows.remove(row.pinKey());
    co_await m_repository.erase(gone);
    ensureAlive(alive);
    co_await store(comeBack);
}

QCoro::Task<RemotePin> ReplicationEngine::addPin(const RemotePinRow &row)
{
    auto alive = m_alive;
    // The asset may have left while earlier rows of the batch were sent. The request then goes out
    // without a name, still with the row's CID and key, and a later pass removes it.
    const ReplicaAsset asset = assetOf(row).value_or(ReplicaAsset{});
    RemotePinRequest request;
    request.cid = row.cid;
    request.name = asset.name;
    request.meta.insert(QStringLiteral("app"), m_options.appName);
    request.meta.insert(QStringLiteral("asset"), row.pinKey());
    if (!m_originsRefused)
        request.origins = m_origins;
    try {
        co_return co_await m_api->add(request);
    } catch (const PinningServiceError &e) {
        ensureAlive(alive);
        if (!e.originsComplaint() || request.origins.isEmpty())
            throw;
        qCInfo(lcReplication).noquote() << QStringLiteral("%1 refused the origins; requesting without them")
                                               .arg(m_serviceName);
        // Remembered for this engine's lifetime, so later requests leave the origins out from the
        // start. The second attempt stands below the handler because C++ does not allow co_await
        // inside a catch block.
        m_originsRefused = true;
    }
    request.origins.clear();
    co_return co_await m_api->add(request);
}

// Sends one batch of new requests and returns whether rows are left over. With 25 waiting and a
// postBatch of 10 it sends 10 and returns true, and the loop comes straight back for the rest.
QCoro::Task<bool> ReplicationEngine::requestNew()
{
    auto alive = m_alive;
    QList<RemotePinRow> waiting;
    for (const RemotePinRow &row : std::as_const(m_rows))
        if (row.requestId.isEmpty() && !row.requesting && row.status != RemoteStatus::failed
            && inCollection(row))
            waiting.append(row);
    if (waiting.isEmpty())
        co_return false;
    // The hash gives its rows in no fixed order; sorting by key makes the order of sending the
    // same each time.
    std::sort(waiting.begin(), waiting.end(),
              [](const RemotePinRow &a, const RemotePinRow &b) { return a.pinKey() < b.pinKey(); });
    // At least one row, so that a postBatch of 0 cannot leave the loop asking for another pass
    // that sends nothing.
    QList<RemotePinRow> batch = waiting.mid(0, std::max(1, m_options.postBatch));
    // Marked before they go out: after a crash, these are looked up by CID before any is sent again.
    for (RemotePinRow &row : batch)
        row.requesting = true;
    co_await store(batch);
    ensureAlive(alive);

    QList<RemotePinRow> done;
    std::optional<PinningServiceError> fault;
    QString answerLost;  // the row whose request may have been taken without its answer
    for (RemotePinRow row : batch) {
        try {
            const RemotePin pin = co_await addPin(row);
            ensureAlive(alive);
            row.requesting = false;
            row.requestId = pin.requestId;
            row.status = pin.status;
            row.reason = pin.status == RemoteStatus::failed ? shownServiceText(pin.statusDetails) : QString();
            row.stableChecks = 0;
            // The first check is timed as for a queued pin, whatever status the answer gave.
            row.nextCheckAt = now() + nextCheckDelay(RemoteStatus::queued, 0, m_options.policy).count();
            done.append(row);
        } catch (const PinningServiceError &e) {
            ensureAlive(alive);
            using Kind = PinningServiceError::Kind;
            row.requesting = false;
            if (e.kind() == Kind::rejected || e.kind() == Kind::notFound) {
                // The service refused this request itself: shown as it said, not sent again until
                // "Retry failed".
                row.status = RemoteStatus::failed;
                row.reason = e.message();
                done.append(row);
                continue;
            }
            // A refused connection, a busy answer or a refused token: the request was not taken.
            // Anything else may have been, and the mark stays for the look-up by CID.
            if (e.kind() == Kind::unreachable || e.kind() == Kind::busy || e.kind() == Kind::unauthorized)
                done.append(row);
            else
                answerLost = row.pinKey();
            // The fault is kept and thrown only after the rows are saved, so that requests already
            // accepted do not lose their ids. Say A was accepted, B got no answer and C was not
            // sent: A is saved with its id, C without its mark, and B keeps the mark for the next
            // look-up.
            fault = e;
            break;
        }
    }
    // The rows of the batch not sent lose their mark.
    QSet<QString> handled;
    for (const RemotePinRow &row : done)
        handled.insert(row.pinKey());
    for (RemotePinRow row : batch) {
        if (handled.contains(row.pinKey()) || row.pinKey() == answerLost)
            continue;
        row.requesting = false;
        done.append(row);
    }
    co_await store(done);
    ensureAlive(alive);
    if (fault)
        throw *fault;
    co_return waiting.size() > batch.size();
}

// Returns the row as the service now reports it. stableChecks counts the checks in a row that
// found the same request and status, and feeds the delay to the next one: a pin seen unchanged
// after 2 goes to 3, while a change from pinning to pinned puts it back to 0.
RemotePinRow ReplicationEngine::checked(RemotePinRow row, const RemotePin &pin) const
{
    const bool same = row.requestId == pin.requestId && row.status == pin.status;
    row.requestId = pin.requestId;
    row.stableChecks = same ? row.stableChecks + 1 : 0;
    row.status = pin.status;
    row.reason = pin.status == RemoteStatus::failed
                     ? (pin.statusDetails.isEmpty() ? tr("The service could not pin it")
                                                    : shownServiceText(pin.statusDetails))
                     : QString();
    row.nextCheckAt = now() + nextCheckDelay(row.status, row.stableChecks, m_options.policy).count();
    return row;
}

// Asks for the state of the pins whose check is due. It returns true if the service has forgotten
// one, so that the loop makes another pass at once and requestNew() sends it again.
QCoro::Task<bool> ReplicationEngine::pollDue()
{
    auto alive = m_alive;
    QList<RemotePinRow> candidates;
    for (const RemotePinRow &row : std::as_const(m_rows))
        if (!row.requestId.isEmpty() && row.status != RemoteStatus::failed && inCollection(row))
            candidates.append(row);
    // With the soonest first, the due rows stand at the front, and counting them is enough to cut
    // them off.
    std::sort(candidates.begin(), candidates.end(),
              [](const RemotePinRow &a, const RemotePinRow &b) { return a.nextCheckAt < b.nextCheckAt; });
    const qint64 horizon = now() + m_options.policy.coalesce.count();
    qsizetype due = 0;
    while (due < candidates.size() && candidates[due].nextCheckAt <= now())
        ++due;
    if (due == 0)
        co_return false;
    // Fill the last batch with the rows due soonest after it, so no list goes out half empty.
    qsizetype take = due;
    // With 7 due and 5 more inside the horizon, take grows from 7 to 10 and stops there. With
    // exactly 10 due it does not grow at all.
    while (take < candidates.size() && (take % kCidsPerList) != 0 && candidates[take].nextCheckAt <= horizon)
        ++take;
    candidates = candidates.mid(0, take);

    bool forgotten = false;
    for (qsizetype i = 0; i < candidates.size();) {
        QList<RemotePinRow> batch;
        QStringList cids;
        // Counts distinct CIDs, not rows: once the list is full, a following row still joins if
        // its CID is already in it, because that adds nothing to the request.
        while (i < candidates.size() && (cids.size() < kCidsPerList || cids.contains(candidates[i].cid))) {
            if (!cids.contains(candidates[i].cid))
                cids.append(candidates[i].cid);
            batch.append(candidates[i]);
            ++i;
        }
        const RemotePinList found = co_await m_api->list(cids);
        ensureAlive(alive);
        QList<RemotePinRow> updated;
        for (RemotePinRow row : batch) {
            const RemotePin *byId = nullptr;
            const RemotePin *byCid = nullptr;
            for (const RemotePin &pin : found.results) {
                // The pin with the row's own request id comes first. One with only the same CID is
                // the fallback, and there the pin whose "asset" entry names this row is preferred.
                // checked() then takes over that pin's request id.
                if (pin.requestId == row.requestId)
                    byId = &pin;
                else if (pin.cid == row.cid && (!byCid || pin.meta.value(QStringLiteral("asset")) == row.pinKey()))
                    byCid = &pin;
            }
            if (byId || byCid) {
                updated.append(checked(row, byId ? *byId : *byCid));
                continue;
            }
            // The service no longer knows the request: it is made again.
            qCInfo(lcReplication).noquote() << QStringLiteral("%1 no longer knows request %2; requesting %3 again")
                                                   .arg(m_serviceName, row.requestId, row.cid);
            // An empty id and the status queued hand the row back to requestNew(). The reason
            // stays visible until the answer to the new request replaces it.
            row.requestId.clear();
            row.status = RemoteStatus::queued;
            row.stableChecks = 0;
            row.reason = tr("The service had lost this pin; requested again");
            updated.append(row);
            forgotten = true;
        }
        co_await store(updated);
        ensureAlive(alive);
    }
    co_return forgotten;
}

}  // namespace kolvex

