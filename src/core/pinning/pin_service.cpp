/*
 * Pins the pictures of owned items on the node and keeps a database row for each in step with the
 * result. enqueueAll writes the pending rows; pinAsset handles one asset and
 * pinAllPendingWithProgress a whole run, both through download, add and record. record compares
 * the node's CID with the expected one and may turn to fetchFromNetwork when the CDN's copy is
 * missing or different. A run works ahead on several rows, sharing CdnPacing and AddSlots among
 * their tasks, but records them strictly in row order. reconcile returns rows to pending when the
 * node no longer holds their CID.
 */
#include "pinning/pin_service.h"

#include "pinning/add_slots.h"
#include "pinning/asset_extraction.h"
#include "pinning/asset_keys.h"
#include "pinning/failure_text.h"
#include "ipfs/cid.h"
#include "util/logging.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSet>

#include <QCoroTimer>

#include <deque>


namespace kolvex {

PinService::PinService(Database &database, NodeApi &node, std::chrono::milliseconds connectTimeout,
                       std::chrono::milliseconds receiveTimeout)
    : repository(database), m_node(node), m_client(connectTimeout, receiveTimeout)
{
}

// m_node is initialised from *m_ownNode, so m_ownNode must be declared before it in the class:
// members are initialised in declaration order.
PinService::PinService(Database &database, QUrl daemonApiUrl, std::chrono::milliseconds connectTimeout,
                       std::chrono::milliseconds receiveTimeout)
    : repository(database), m_ownNode(std::make_unique<NodeApi>(std::move(daemonApiUrl))), m_node(*m_ownNode),
      m_client(connectTimeout, receiveTimeout)
{
}

// Rounds to the nearest second and uses minutes only for whole ones: 1500 ms gives "2 s", 90
// seconds "90 s" and 120 seconds "2 min".
QString timeLimitText(std::chrono::milliseconds limit)
{
    const qint64 seconds = (limit.count() + 500) / 1000;
    if (seconds >= 60 && seconds % 60 == 0)
        return QStringLiteral("%1 min").arg(seconds / 60);
    return QStringLiteral("%1 s").arg(seconds);
}

namespace {

// Why a CDN answer gave no picture, in a few words.
QString cdnReasonOf(const net::Response &answer)
{
    switch (answer.outcome) {
    case net::Outcome::answered:
        // A good answer gets a reason too ("HTTP 200"); download() replaces it when the body or
        // the file name turns out unusable.
        return QStringLiteral("HTTP %1").arg(answer.status);
    case net::Outcome::connectTimeout:
    case net::Outcome::responseTimeout:
    case net::Outcome::idleTimeout:
    case net::Outcome::totalTimeout:
        return QStringLiteral("timed out");
    case net::Outcome::tooLarge:
        return QStringLiteral("too large");
    case net::Outcome::unsupportedUrl:
        return QStringLiteral("not a web address");
    case net::Outcome::stopped:
        return QStringLiteral("stopped");
    case net::Outcome::transportError:
        break;
    }
    if (answer.networkError == QNetworkReply::ConnectionRefusedError)
        return QStringLiteral("connection refused");
    if (answer.networkError == QNetworkReply::RemoteHostClosedError)
        return QStringLiteral("connection closed");
    if (answer.networkError == QNetworkReply::HostNotFoundError)
        return QStringLiteral("host not found");
    return QStringLiteral("connection failed");
}

// Doubles as a marker: cdnPart compares the reason with this text to choose its wording, so
// callers must pass this constant and not a similar phrase.
const QString kWrongBytes = QStringLiteral("bytes of another CID");

// The start of a failure text of a network fetch: what was wrong with the CDN.
QString cdnPart(const QString &reason)
{
    if (reason == kWrongBytes)
        return QStringLiteral("The CDN's copy is wrong (its bytes are not this CID)");
    return QStringLiteral("Not on the CDN (%1)").arg(reason);
}

}  // namespace

void PinService::noteFailure(const NodeError &error) const
{
    // Only a refused connection marks the node unreachable; a time-out or an error answer does
    // not.
    if (error.refused())
        m_node.noteUnreachable(error.message());
}

// ---- enqueue ----

QList<CollectionAsset> collectionAssets(const QList<OwnedPrint> &prints, const QList<SetDocument> &sets,
                                       std::exception_ptr *error)
{
    // Nothing here removes duplicates, so a picture used in two places is listed twice. With error
    // given, a failure is stored there and the assets gathered before it are returned; with null
    // it is thrown and the list is lost.
    QList<CollectionAsset> assets;
    QSet<QString> ownedItemIds;
    for (const OwnedPrint &print : prints)
        ownedItemIds.insert(print.itemId);
    try {
        for (const SetDocument &set : sets) {
            const bool owned = std::any_of(set.items.begin(), set.items.end(), [&](const ItemDocument &item) {
                return ownedItemIds.contains(item.itemId);
            });
            if (!owned)
                continue;
            // One owned item is enough to bring in the set's own picture and those of all its
            // variants, whichever items are owned. The pictures of items follow only for owned
            // ones.
            if (set.imageUrl && set.imageCid)
                assets.append({setOwnerKey(set.id), *set.imageUrl, *set.imageCid});
            for (const VariantDocument &variant : set.variants) {
                if (variant.imageUrl && variant.imageCid)
                    assets.append({variantOwnerKey(variant.variantId), *variant.imageUrl, *variant.imageCid});
            }
            for (const ItemDocument &item : set.items) {
                if (!ownedItemIds.contains(item.itemId))
                    continue;
                for (const FrontAsset &front : contentFrontAssets(item))
                    assets.append({front.nftId, front.url, front.cid});
                const QString owner = itemOwnerKey(item.itemId);
                // An unreadable map throws before any of its own pairs are appended, but the
                // fronts of the same item are already in the list and stay there.
                if (item.contentBack) {
                    for (const UrlCidPair &pair : extractUrlCidPairs(*item.contentBack))
                        assets.append({owner, pair.url, pair.cid});
                }
                if (item.variantContentBack) {
                    for (const UrlCidPair &pair : extractUrlCidPairs(*item.variantContentBack))
                        assets.append({owner, pair.url, pair.cid});
                }
            }
        }
    } catch (...) {
        if (!error)
            throw;
        *error = std::current_exception();
    }
    return assets;
}

QCoro::Task<QList<Pin>> PinService::enqueueAll(QList<OwnedPrint> prints, QList<SetDocument> sets)
{
    // The assets before an unreadable item are written, then its error is raised.
    std::exception_ptr error;
    const QList<CollectionAsset> assets = collectionAssets(prints, sets, &error);
    QList<Pin> rows;
    rows.reserve(assets.size());
    for (const CollectionAsset &asset : assets) {
        Pin pin;
        pin.nftId = asset.ownerKey;
        pin.assetUrl = asset.url;
        pin.cid = asset.cid;
        rows.append(std::move(pin));
    }
    // One transaction; a pinned row stays pinned, even one pinned while this call waited.
    co_await repository.writePending(rows);
    if (error)
        std::rethrow_exception(error);
    co_return rows;
}

// ---- pin ----

QCoro::Task<PinService::Download> PinService::download(PinHttpClient client, QString assetUrl, qint64 maxBytes,
                                                      std::shared_ptr<CdnPacing> pacing)
{
    // Failures do not leave this coroutine as exceptions: they end up in result.failure as text,
    // with cdnReason as the short form used if the asset is then fetched from the network.
    Download result;
    try {
        const QUrl url(assetUrl);
        const QString host = url.host();
        net::Response answer;
        // With pacing, a busy answer is asked for again, up to kDownloadAttempts: finished() sets
        // the pause, and the next turn sleeps it out. The caller has already counted the first
        // attempt with started(). Without pacing there is a single attempt.
        for (int attempt = 1;; ++attempt) {
            if (pacing) {
                if (const auto pause = pacing->pauseLeft(host); pause.count() > 0)
                    co_await QCoro::sleepFor(pause);
            }
            answer = co_await client.fetch(url, maxBytes);
            const bool busy = pacing && pacing->finished(host, answer);
            if (!busy || attempt >= kDownloadAttempts)
                break;
            // finished() has just given the place back, so the retry has to be counted again
            // before it begins, its pause included.
            pacing->started(host);
        }
        // Read before checked() takes the answer over, since that call may throw.
        result.cdnReason = cdnReasonOf(answer);
        answer = client.checked(std::move(answer), url, maxBytes);
        // Other success codes do not do: a 204 has no body and a 206 only a part of it.
        if (answer.status != 200)
            throw PinFailure(QStringLiteral("CDN download failed (%1)").arg(answer.status));
        // An error page served with 200 would be pinned in place of the picture.
        if (answer.contentType.trimmed().toLower().startsWith("text/html")) {
            result.cdnReason = QStringLiteral("a web page");
            throw PinFailure(QStringLiteral("CDN answered with a web page, not an image"));
        }
        const std::optional<QString> fileName = uploadFileName(url);
        if (!fileName) {
            result.cdnReason = QStringLiteral("no file name in its address");
            throw PinFailure(QStringLiteral("asset URL has no file name: %1").arg(assetUrl));
        }
        result.fileName = *fileName;
        result.body = std::move(answer.body);
    } catch (...) {
        result.failure = failureTextOf(std::current_exception());
        // Still empty when the failure came before an answer could be read.
        if (result.cdnReason.isEmpty())
            result.cdnReason = QStringLiteral("not a web address");
    }
    co_return result;
}

bool PinService::mayFetchFromNetwork(const QString &expectedCid) const
{
    // The expected CID must decode, or there is nothing to ask the peers for. The preference is
    // looked up at each call, so a change during a run counts from the next row on.
    return currentNetworkFetch().enabled && decodeCid(expectedCid).has_value();
}

// One row's download and add, run as a task of its own. It works from copies and shared pointers
// because it may still be going after the run that launched it has ended. What went wrong is
// returned in the Attempt; writing to the database is left to the run.
QCoro::Task<PinService::Attempt> PinService::attemptRow(PinHttpClient client, NodeApi *node, QString assetUrl,
                                                        qint64 maxBytes, std::shared_ptr<CdnPacing> pacing,
                                                        std::shared_ptr<AddSlots> addSlots, qsizetype row,
                                                        std::shared_ptr<AttemptState> state)
{
    Attempt attempt;
    attempt.download = co_await download(client, std::move(assetUrl), maxBytes, std::move(pacing));
    if (attempt.download.failure) {
        // Without this, the rows after the failed one would wait for its turn forever, as slots
        // are given out in row order.
        addSlots->pass(row);
        co_return attempt;
    }
    // Once the run has ended, the node is not reached: it may be gone with the service.
    if (!co_await addSlots->acquire(row))
        co_return attempt;
    // Set once the slot is held and with no suspension before the add, so a run that is ending can
    // tell which rows have reached the node and must still be recorded.
    state->addStarted = true;
    try {
        attempt.cid = co_await node->add(attempt.download.fileName, attempt.download.body, client.limits());
    } catch (...) {
        // Kept as an exception, not as text, because record() needs its type to tell a silent node
        // from one that answered with an error.
        attempt.addFailure = std::current_exception();
    }
    // Reached after a failed add as well, or that slot would be lost to the rest of the run.
    addSlots->release();
    // The node holds the bytes now; the row needs only its CID.
    attempt.download.body = QByteArray();
    co_return attempt;
}

QCoro::Task<> PinService::dropWrongCopy(QString cid)
{
    // Another row may rightly be pinned under this CID; unpinning it would take away that row's
    // picture.
    if (co_await repository.isCidPinned(cid))
        co_return;
    try {
        // A node failure is logged and goes no further: the stray copy stays pinned, but the
        // outcome of the asset itself does not change.
        co_await m_node.pinRm(cid, m_client.limits());
    } catch (const NodeError &e) {
        noteFailure(e);
        qCWarning(lcPin).noquote() << QStringLiteral("The CDN's wrong copy %1 stays on the node: %2").arg(cid, e.message());
    }
}

// Settles one row from its attempt: first a failed download, then a failed add, then the CID the
// node gave. The returned Outcome steers the run: recorded lets it go on, while nodeFailed,
// nodeSilent and cancelled end it.
QCoro::Task<PinService::Outcome> PinService::record(QString nftId, QString assetUrl, QString expectedCid,
                                                    Attempt attempt, std::function<bool()> shouldCancel,
                                                    bool keepRowWhenNodeSilent)
{
    Download &download = attempt.download;
    if (download.failure) {
        // A failure of the CDN may be mended from the network.
        if (mayFetchFromNetwork(expectedCid))
            co_return co_await fetchFromNetwork(nftId, assetUrl, expectedCid, download.cdnReason, shouldCancel);
        co_await repository.updateError(nftId, assetUrl, recordedFailureText(*download.failure));
        co_return Outcome::recorded;
    }
    if (attempt.addFailure) {
        // One of the node's own may not.
        bool silent = false;
        // Rethrown only to look at the type. An error that is no NodeError leaves silent false and
        // is written to the row below.
        try {
            std::rethrow_exception(attempt.addFailure);
        } catch (const NodeError &e) {
            noteFailure(e);
            silent = !e.answered();
        } catch (...) {
        }
        // No answer at all (killed, gone, hung) says nothing of this asset: its row stays as it was.
        if (silent && keepRowWhenNodeSilent)
            co_return Outcome::nodeSilent;
        co_await repository.updateError(nftId, assetUrl, recordedFailureText(failureTextOf(attempt.addFailure)));
        co_return Outcome::nodeFailed;
    }
    const QString cid = attempt.cid.value_or(QString());
    // Carries the text out of the handler, because co_await is not allowed inside a catch block.
    std::optional<QString> failure;
    try {
        // The same CID in another multibase (a node answering base58btc) is the expected one.
        if (sameCid(cid, expectedCid)) {
            co_await repository.markPinned(nftId, assetUrl, PinSource::cdn);
            co_return Outcome::recorded;
        }
        // With network fetching off, or an expected CID that does not decode, the CDN's bytes are
        // accepted although their CID differs, and that CID is handed to markPinned.
        if (!mayFetchFromNetwork(expectedCid)) {
            co_await repository.markPinned(nftId, assetUrl, PinSource::cdn, cid);
            co_return Outcome::recorded;
        }
    } catch (...) {
        // A failed write of the pinned row is recorded as the asset's failure.
        failure = failureTextOf(std::current_exception());
    }
    if (failure) {
        co_await repository.updateError(nftId, assetUrl, recordedFailureText(*failure));
        co_return Outcome::recorded;
    }
    const Outcome outcome = co_await fetchFromNetwork(nftId, assetUrl, expectedCid, kWrongBytes, shouldCancel);
    // Runs after the fetch whichever outcome it returned, a cancelled one included, so the
    // differing copy is not left pinned merely because the peers had nothing better.
    co_await dropWrongCopy(cid);
    co_return outcome;
}

// Settles a row whose add was already at the node when the run ended; true when the row was marked
// pinned. It starts no network fetch and writes no error text, so a row that did not work out
// stays pending for a later run.
QCoro::Task<bool> PinService::recordLate(QString nftId, QString assetUrl, QString expectedCid, Attempt attempt)
{
    if (attempt.addFailure || !attempt.cid) {
        if (attempt.addFailure) {
            try {
                std::rethrow_exception(attempt.addFailure);
            } catch (const NodeError &e) {
                noteFailure(e);
            } catch (...) {
            }
        }
        co_return false;
    }
    if (sameCid(*attempt.cid, expectedCid)) {
        co_await repository.markPinned(nftId, assetUrl, PinSource::cdn);
        co_return true;
    }
    if (!mayFetchFromNetwork(expectedCid)) {
        co_await repository.markPinned(nftId, assetUrl, PinSource::cdn, *attempt.cid);
        co_return true;
    }
    // The row is left untouched here, so the next run starts again from the download and may then
    // use the network.
    co_await dropWrongCopy(*attempt.cid);
    co_return false;
}

QCoro::Task<PinService::Outcome> PinService::fetchFromNetwork(QString nftId, QString assetUrl, QString expectedCid,
                                                              QString cdnReason, std::function<bool()> shouldCancel)
{
    const QString key = pinKey(nftId, assetUrl);
    const std::chrono::milliseconds limit = currentNetworkFetch().timeLimit;
    // Shared, so that the progress callback and this function see the same count however the
    // callback is copied. It later tells "no peer had it" from "only part of it came".
    auto blocks = std::make_shared<qint64>(0);
    auto onProgress = [this, key, blocks](qint64 count) {
        *blocks = count;
        if (onNetworkProgress)
            onNetworkProgress(key, count);
    };
    auto cancelled = std::make_shared<bool>(false);
    // Latches: once shouldCancel has said yes, the fetch counts as cancelled even if a later call
    // would say no. The code below goes by this flag, not by the kind of error.
    auto stop = [shouldCancel, cancelled] {
        *cancelled = *cancelled || (shouldCancel && shouldCancel());
        return *cancelled;
    };
    // However steadily the node reports progress, the fetch ends at the limit.
    net::Limits limits = m_client.limits();
    // The limit for connecting stays the client's, so a node that is gone is noticed sooner than
    // the fetch limit where that one is shorter.
    limits.response = limits.idle = limits.total = limit;
    qCInfo(lcPin).noquote() << QStringLiteral("%1: the CDN failed (%2); fetching %3 from the node's peers").arg(key, cdnReason, expectedCid);
    QElapsedTimer clock;
    clock.start();
    std::optional<QString> failure;
    bool nodeGone = false;
    try {
        co_await m_node.pinAdd(expectedCid, onProgress, stop, limits);
    } catch (const UnsupportedCallError &) {
        failure = cdnPart(cdnReason) + QStringLiteral(", and this IPFS node cannot fetch by CID.");
    } catch (const NodeError &e) {
        noteFailure(e);
        // A refused connection still gets its text in the row, but the outcome becomes nodeFailed,
        // so a run does not go on to try each remaining row.
        nodeGone = e.refused();
        if (!*cancelled) {
            // Taken as a time-out when the node neither answered nor refused and nine tenths of
            // the limit have passed: with 60 s, from 54,000 ms on. A connection lost earlier is
            // reported as a failure of the node instead.
            const bool timedOut = !e.answered() && !e.refused() && clock.elapsed() >= limit.count() * 9 / 10;
            if (timedOut && *blocks == 0)
                failure = cdnPart(cdnReason) + QStringLiteral(" and no peer had it within %1.").arg(timeLimitText(limit));
            else if (timedOut)
                failure = cdnPart(cdnReason) + QStringLiteral(", and peers sent only part of it (%1 blocks) within %2.")
                                                   .arg(*blocks).arg(timeLimitText(limit));
            else
                failure = cdnPart(cdnReason) + QStringLiteral(", and the node could not fetch it: ") + e.message();
        }
    } catch (...) {
        failure = cdnPart(cdnReason) + QStringLiteral(", and the node could not fetch it: ") +
                  failureTextOf(std::current_exception());
    }
    // Checked before both results, so a cancelled fetch writes nothing to the row, even if pinAdd
    // returned normally.
    if (*cancelled) {
        qCInfo(lcPin).noquote() << QStringLiteral("%1: network fetch cancelled").arg(key);
        co_return Outcome::cancelled;
    }
    if (failure) {
        qCInfo(lcPin).noquote() << QStringLiteral("%1: %2").arg(key, *failure);
        co_await repository.updateError(nftId, assetUrl, recordedFailureText(*failure));
        co_return nodeGone ? Outcome::nodeFailed : Outcome::recorded;
    }
    qCInfo(lcPin).noquote() << QStringLiteral("%1: pinned from the network in %2 ms (%3 blocks)").arg(key).arg(clock.elapsed()).arg(*blocks);
    co_await repository.markPinned(nftId, assetUrl, PinSource::network, QString(), cdnReason);
    co_return Outcome::recorded;
}

// The steps of a run for a single asset, without pacing, slots or a cancel check, so a busy CDN is
// not asked a second time. The result is found in the row, not returned.
QCoro::Task<> PinService::pinAsset(QString nftId, QString assetUrl, QString expectedCid)
{
    Attempt attempt;
    attempt.download = co_await download(m_client, assetUrl, maxDownloadBytes);
    // After a failed download the attempt holds neither a CID nor an add failure; record() looks
    // at the download first, so it does not take this for an answer of the node.
    if (!attempt.download.failure) {
        try {
            attempt.cid = co_await m_node.add(attempt.download.fileName, attempt.download.body, m_client.limits());
        } catch (...) {
            attempt.addFailure = std::current_exception();
        }
    }
    co_await record(std::move(nftId), std::move(assetUrl), std::move(expectedCid), std::move(attempt));
}

QCoro::Task<> PinService::unpinAsset(Pin pin)
{
    // A row without a CID has nothing on the node to remove and goes straight back to pending.
    if (!pin.cid.isEmpty()) {
        // Filled in the handler and acted on after it, since co_await cannot stand in a catch
        // block.
        std::optional<QString> failure;
        try {
            co_await m_node.pinRm(pin.cid, m_client.limits());
        } catch (const NodeError &e) {
            noteFailure(e);
            failure = e.message();
        }
        // The pin is still on the node: the row stays as it is and says why, and the next unpin
        // tries again. Nothing is left pinned behind a row that reads pending.
        if (failure) {
            co_await repository.noteFailure(pin.nftId, pin.assetUrl,
                                            recordedFailureText(QStringLiteral("Unpin failed: ") + *failure));
            throw AppError(*failure);
        }
    }
    co_await repository.updateStatus(pin.nftId, pin.assetUrl, PinStatus::pending);
}

// ---- reconcile ----

QCoro::Task<QSet<QByteArray>> PinService::nodePins()
{
    QStringList cids;
    try {
        cids = co_await m_node.pinLs(m_client.limits());
    } catch (const NodeError &e) {
        noteFailure(e);
        // Must reach the caller: an empty set would read as a node holding nothing, and reconcile
        // would return the pinned rows to pending.
        throw;
    }
    // Stored by cidKey and not as text; reconcile looks up with the same function, so both sides
    // must keep using it.
    QSet<QByteArray> keys;
    for (const QString &cid : cids)
        keys.insert(cidKey(cid));
    co_return keys;
}

QCoro::Task<int> PinService::reconcile(std::function<bool()> mayWrite)
{
    const QSet<QByteArray> held = co_await nodePins();
    // Asked only after the node's list has arrived, as the answer may have changed during that
    // wait. Zero then means nothing was written.
    if (mayWrite && !mayWrite())
        co_return 0;
    // The lambda holds its own copy of the set, so it does not depend on this function's local
    // variable.
    auto stillHeld = [held](const QString &cid) { return held.contains(cidKey(cid)); };
    co_return co_await repository.returnMissingToPending(std::move(stillHeld));
}

// Pins the pending rows, or those among onlyKeys, and yields an event for each row recorded. The
// rows are read once at the start, so rows added later wait for another run. Cancelled or
// abandoned rows give no event, so completed may end below total.
QCoro::AsyncGenerator<PinProgress> PinService::pinAllPendingWithProgress(std::function<bool()> shouldCancel,
                                                                         std::optional<QSet<QString>> onlyKeys)
{
    const QList<Pin> rows = co_await repository.getAll();
    QList<Pin> pending;
    for (const Pin &pin : rows) {
        if (pin.status == PinStatus::pending && (!onlyKeys || onlyKeys->contains(pin.pinKey())))
            pending.append(pin);
    }
    const int total = int(pending.size());
    int completed = 0;
    // Rows run ahead of the row in turn, launched in row order: downloads within the CDN's share,
    // adds within the node's slots. The slots close as the run ends, however it ends, so no add
    // starts after it; leaving the run destroys the rows' tasks unawaited: they end on their own
    // and nothing records them.
    auto pacing = std::make_shared<CdnPacing>(downloadsPerHost);
    auto addSlots = std::make_shared<AddSlots>(addsInFlight);
    struct CloseOnExit {
        std::shared_ptr<AddSlots> addSlots;
        ~CloseOnExit() { addSlots->close(); }
    } closeOnExit{addSlots};
    // Bounds the rows in progress, and with them the downloaded bodies held in memory: 6 downloads
    // per host and 4 adds give 11, the row in turn included.
    const size_t window = size_t(std::max(1, downloadsPerHost)) + size_t(std::max(1, addsInFlight)) + 1;
    struct Ahead {
        QCoro::Task<Attempt> task;
        std::shared_ptr<AttemptState> state;
    };
    std::deque<Ahead> ahead;
    qsizetype launched = 0;
    // Launches strictly in row order, so the front of ahead is the row in turn. A host that is
    // full therefore stops the launching, even when a later row has another host: skipping a row
    // would break that match.
    auto launch = [&] {
        while (launched < pending.size() && ahead.size() < window) {
            const QString host = QUrl(pending[launched].assetUrl).host();
            // The row in turn always goes: nothing of this run is in flight without it.
            if (!ahead.empty() && !pacing->mayStart(host))
                break;
            // Counted before the task begins, so the next turn of this loop already sees the place
            // as taken; download() gives it back through finished().
            pacing->started(host);
            auto state = std::make_shared<AttemptState>();
            ahead.push_back({attemptRow(m_client, &m_node, pending[launched].assetUrl, maxDownloadBytes, pacing, addSlots,
                                        launched, state),
                             state});
            ++launched;
        }
    };
    // Once ending, only the rows whose add is at the node are finished and recorded.
    bool ending = false;
    // The node did not answer an add at all: raised once the adds at it have been recorded.
    std::exception_ptr silentNode;
    // Closing the slots wakes the waiting rows without one, so their adds do not start. The loop
    // goes on through the launched rows and leaves the others pending.
    auto end = [&] {
        ending = true;
        addSlots->close();
    };
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const Pin &row = pending[i];
        if (!ending && shouldCancel && shouldCancel())
            end();
        Outcome outcome = Outcome::recorded;
        if (ending) {
            if (ahead.empty())
                break;
            Ahead entry = std::move(ahead.front());
            ahead.pop_front();
            // The add never started, so the node has nothing from this row: its task is dropped
            // without waiting and the row stays pending.
            if (!entry.state->addStarted)
                continue;
            Attempt attempt = co_await entry.task;
            if (!co_await recordLate(row.nftId, row.assetUrl, row.cid, std::move(attempt)))
                continue;
        } else {
            // Launches at least the row in turn when nothing is ahead, so front() below exists. It
            // also uses places at the host that came free while the previous row was being
            // recorded.
            launch();
            Attempt attempt = co_await ahead.front().task;
            ahead.pop_front();
            // Refills the window before recording, so downloads go on during a network fetch that
            // may take its whole time limit.
            launch();
            // Copied first, because attempt is moved into record() and the error may have to be
            // raised at the end.
            const std::exception_ptr addFailure = attempt.addFailure;
            outcome = co_await record(row.nftId, row.assetUrl, row.cid, std::move(attempt), shouldCancel, true);
            if (outcome == Outcome::nodeSilent) {
                silentNode = addFailure;
                end();
                continue;
            }
            // Cancel reaches into a network fetch: that row stays pending, without an event.
            if (outcome == Outcome::cancelled) {
                end();
                continue;
            }
        }
        // Read back so that the event shows the row as stored. A row deleted in the meantime still
        // counts as completed but gives no event.
        const std::optional<Pin> after = co_await repository.getOne(row.nftId, row.assetUrl);
        ++completed;
        // Unlike a silent node, this failure is already written to the row, so its event is still
        // sent; the turns after it only finish adds that had started.
        if (outcome == Outcome::nodeFailed)
            end();
        if (!after)
            continue;
        // A named value: g++ 12 mishandles a temporary in a co_yield expression. Destroying
        // the generator while it waits here (the listener stopped) ends the run.
        PinProgress event{completed, *after, total};
        co_yield event;
    }
    // Raised after the loop, so the listener has had the events of the late adds before the run
    // fails.
    if (silentNode)
        std::rethrow_exception(silentNode);
}

}  // namespace kolvex
