#include "pinning/pin_service.h"

#include "pinning/asset_extraction.h"
#include "pinning/asset_keys.h"
#include "pinning/failure_text.h"
#include "ipfs/cid.h"

#include <QSet>


namespace kolvex {

PinService::PinService(Database &database, NodeApi &node, std::chrono::milliseconds connectTimeout,
                       std::chrono::milliseconds receiveTimeout)
    : repository(database), m_node(node), m_client(connectTimeout, receiveTimeout)
{
}

PinService::PinService(Database &database, QUrl daemonApiUrl, std::chrono::milliseconds connectTimeout,
                       std::chrono::milliseconds receiveTimeout)
    : repository(database), m_ownNode(std::make_unique<NodeApi>(std::move(daemonApiUrl))), m_node(*m_ownNode),
      m_client(connectTimeout, receiveTimeout)
{
}

void PinService::noteFailure(const NodeError &error) const
{
    if (error.refused())
        m_node.noteUnreachable(error.message());
}

// ---- enqueue ----

QList<CollectionAsset> collectionAssets(const QList<OwnedPrint> &prints, const QList<SetDocument> &sets,
                                       std::exception_ptr *error)
{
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

QCoro::Task<> PinService::enqueueAll(QList<OwnedPrint> prints, QList<SetDocument> sets)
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
    co_await repository.writePending(std::move(rows));
    if (error)
        std::rethrow_exception(error);
}

// ---- pin ----

QCoro::Task<PinService::Download> PinService::download(PinHttpClient client, QString assetUrl, qint64 maxBytes)
{
    Download result;
    try {
        const QUrl url(assetUrl);
        net::Response answer = co_await client.get(url, maxBytes);
        if (answer.status != 200)
            throw PinFailure(QStringLiteral("CDN download failed (%1)").arg(answer.status));
        // An error page served with 200 would be pinned in place of the picture.
        if (answer.contentType.trimmed().toLower().startsWith("text/html"))
            throw PinFailure(QStringLiteral("CDN answered with a web page, not an image"));
        const std::optional<QString> fileName = uploadFileName(url);
        if (!fileName)
            throw PinFailure(QStringLiteral("asset URL has no file name: %1").arg(assetUrl));
        result.fileName = *fileName;
        result.body = std::move(answer.body);
    } catch (...) {
        result.failure = failureTextOf(std::current_exception());
    }
    co_return result;
}

QCoro::Task<> PinService::pinSteps(const QString &nftId, const QString &assetUrl, const QString &expectedCid,
                                   const Download &download)
{
    QString cid;
    try {
        cid = co_await m_node.add(download.fileName, download.body, m_client.limits());
    } catch (const NodeError &e) {
        noteFailure(e);
        throw;
    }

    // The same CID in another multibase (a node answering base58btc) is the expected one.
    if (sameCid(cid, expectedCid))
        co_await repository.updateStatus(nftId, assetUrl, PinStatus::pinned);
    else
        co_await repository.updateCidAndMarkPinned(nftId, assetUrl, cid);
}

QCoro::Task<> PinService::addAndRecord(QString nftId, QString assetUrl, QString expectedCid, Download download)
{
    std::optional<QString> failure = std::move(download.failure);
    if (!failure) {
        try {
            co_await pinSteps(nftId, assetUrl, expectedCid, download);
            co_return;
        } catch (...) {
            failure = failureTextOf(std::current_exception());
        }
    }
    co_await repository.updateError(nftId, assetUrl, recordedFailureText(*failure));
}

QCoro::Task<> PinService::pinAsset(QString nftId, QString assetUrl, QString expectedCid)
{
    Download fetched = co_await download(m_client, assetUrl, maxDownloadBytes);
    co_await addAndRecord(std::move(nftId), std::move(assetUrl), std::move(expectedCid), std::move(fetched));
}

QCoro::Task<> PinService::unpinAsset(Pin pin)
{
    if (!pin.cid.isEmpty()) {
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
        throw;
    }
    QSet<QByteArray> keys;
    for (const QString &cid : cids)
        keys.insert(cidKey(cid));
    co_return keys;
}

QCoro::Task<int> PinService::reconcile(std::function<bool()> mayWrite)
{
    const QSet<QByteArray> held = co_await nodePins();
    if (mayWrite && !mayWrite())
        co_return 0;
    auto stillHeld = [held](const QString &cid) { return held.contains(cidKey(cid)); };
    co_return co_await repository.returnMissingToPending(std::move(stillHeld));
}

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
    // The next asset's download runs while this one's add does. Leaving the run destroys it
    // unawaited: it ends on its own and nothing records it.
    std::optional<QCoro::Task<Download>> nextDownload;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const Pin &row = pending[i];
        if (shouldCancel && shouldCancel())
            co_return;
        Download fetched;
        if (nextDownload)
            fetched = co_await *nextDownload;
        else
            fetched = co_await download(m_client, row.assetUrl, maxDownloadBytes);
        nextDownload.reset();
        // A failed download ends the run after its row: no add to overlap, nothing to fetch.
        if (!fetched.failure && i + 1 < pending.size())
            nextDownload.emplace(download(m_client, pending[i + 1].assetUrl, maxDownloadBytes));
        co_await addAndRecord(row.nftId, row.assetUrl, row.cid, std::move(fetched));
        const std::optional<Pin> after = co_await repository.getOne(row.nftId, row.assetUrl);
        ++completed;
        if (!after)
            continue;
        const bool failed = after->status == PinStatus::error;
        // A named value: g++ 12 mishandles a temporary in a co_yield expression. Destroying
        // the generator while it waits here (the listener stopped) ends the run.
        PinProgress event{completed, *after, total};
        co_yield event;
        if (failed)
            co_return;
    }
}

}  // namespace kolvex
