#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QUrl>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <functional>
#include <memory>

#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "ipfs/node_api.h"
#include "pinning/cdn_pacing.h"
#include "pinning/pin_http_client.h"
#include "store/pin.h"
#include "store/pin_repository.h"

namespace kolvex {

class AddSlots;

// One event of a Pin All run.
struct PinProgress {
    int completed = 0;  // rows of this run attempted so far, this one included
    Pin pin;            // the row just attempted, as read back after the attempt
    int total = 0;      // pending rows when the run began
};

// One asset of a collection, as its pins row names it.
struct CollectionAsset {
    QString ownerKey;
    QString url;
    QString cid;
};

// Every asset of the owned items' sets, in the order enqueueAll writes them (duplicates kept:
// the row is the same). An item whose content cannot be read (AssetTypeError) ends the list
// there: with error given, the list so far is returned and the error kept in it; without, it
// is raised.
QList<CollectionAsset> collectionAssets(const QList<OwnedPrint> &prints, const QList<SetDocument> &sets,
                                       std::exception_ptr *error = nullptr);

// Fetching an asset by its CID from the node's peers when the CDN cannot give its bytes.
struct NetworkFetch {
    bool enabled = true;
    // How long the node may look for the CID among its peers.
    std::chrono::milliseconds timeLimit = std::chrono::minutes(2);
};

// "2 min", "45 s": a time limit as failure texts name it.
QString timeLimitText(std::chrono::milliseconds limit);

// Moves image assets into the local IPFS daemon and out of it, recording each asset's state
// in its pins row. Built once at start-up; the dashboard is its only caller.
class PinService {
public:
    // The database holds the pin table and outlives the service; so does node, the gateway the
    // daemon's supervisor also uses (a refused connection during a pin tells it the daemon is gone).
    PinService(Database &database, NodeApi &node, std::chrono::milliseconds connectTimeout = std::chrono::seconds(10),
               std::chrono::milliseconds receiveTimeout = std::chrono::seconds(120));
    // With a gateway of its own to the daemon at that address.
    explicit PinService(Database &database, QUrl daemonApiUrl = QUrl(QStringLiteral("http://127.0.0.1:5001")),
                        std::chrono::milliseconds connectTimeout = std::chrono::seconds(10),
                        std::chrono::milliseconds receiveTimeout = std::chrono::seconds(120));

    // The pin table; the dashboard reads rows through this same object.
    PinRepository repository;

    // Largest asset download held in memory; a longer one fails the asset.
    qint64 maxDownloadBytes = qint64(256) * 1024 * 1024;
    // Most downloads of a Pin All run in flight to one CDN host (CdnPacing lowers it while the
    // host is busy); 1 downloads each asset during the previous one's add and no more.
    int downloadsPerHost = CdnPacing::kMostPerHost;
    // Tries of one Pin All download while its host answers that it is busy (429, 503).
    static constexpr int kDownloadAttempts = 3;
    // Most adds of a Pin All run at the node at once: the next add is at the node while the row
    // before is written. Measured side by side (bench_pin_all, bench_pin_all_js_ipfs): two is the
    // best or level with the best on both the test daemon and js-ipfs; four and six only queue
    // at the node (each add takes longer by as much) and lose on this machine.
    static constexpr int kAddsInFlight = 2;
    int addsInFlight = kAddsInFlight;
    // When the CDN fails (no answer, an error status, a web page, bytes of another CID), the
    // node is asked to pin the document's CID from its peers instead, within the time limit.
    NetworkFetch networkFetch;
    // When set, asked at each pin instead (the collector's preferences may change between pins).
    std::function<NetworkFetch()> networkFetchSource;
    // Told while a network fetch goes on: the row's pin key and the blocks the node has fetched.
    std::function<void(const QString &pinKey, qint64 blocks)> onNetworkProgress;

    // Writes a pending row for every asset of the owned items' sets that is not pinned yet, in
    // one transaction. Raises database failures (nothing is written then) and AssetTypeError
    // (the rows of the assets before the unreadable item are written). Gives the rows it wrote,
    // in the order written (their texts are the collection's).
    QCoro::Task<QList<Pin>> enqueueAll(QList<OwnedPrint> prints, QList<SetDocument> sets);

    // Downloads the asset, adds it to the daemon and marks the row pinned (from the network by
    // its CID when the CDN fails), or records the failure text in the row. Only a failure to
    // record the failure reaches the caller.
    QCoro::Task<> pinAsset(QString nftId, QString assetUrl, QString expectedCid);

    // Asks the daemon to drop the pin, then sets the row back to pending. When the daemon cannot
    // drop it, the row keeps its status with "Unpin failed: {reason}" as its error text and the
    // failure is raised (HttpError's text); database failures are raised too.
    QCoro::Task<> unpinAsset(Pin pin);

    // Pins every row pending at the start, yielding an event per row attempted, in row order.
    // The downloads of the next rows run ahead (up to downloadsPerHost per CDN host, fewer while
    // a host says it is busy; a 429 or 503 is tried again after its Retry-After), and up to
    // addsInFlight of their adds are at the node at once, started in row order, while each row write and each event
    // happens in its row's turn; a network fetch by CID (the CDN failed) runs in its row's turn,
    // one at a time. With onlyKeys, only the pending rows whose pin key is in it (the signed-in
    // collection's: rows another account left in the table are not this one's to pin or report).
    //
    // An asset's own failure (its download, its bytes, a network fetch that found no peer with
    // it) is recorded as its row's error and the run goes on. A failure of the node itself ends
    // the run after that row's error: any failure of an add (the bytes are only bytes to the
    // node, so a refused connection, a full disk, an error status, a time-out or an answer
    // without a CID would fail the next asset too), and a refused connection during a network
    // fetch. An add the node does not answer at all (the daemon killed or gone, or hung past the
    // time limit) is no verdict on its asset: that row stays pending, the rows whose adds were
    // at the node are recorded as below, and the run then ends with the node's error (NodeError).
    // The run also ends when shouldCancel() holds before a row's turn or during a network
    // fetch (that row stays pending, without an event), or when the generator is destroyed
    // between events. As it ends, no further add starts; rows whose add was already at the node
    // are recorded as it went, each with its event (pinned when the node took it; left pending
    // when the node failed it), and every other row stays pending. Only a destroyed generator
    // leaves its in-flight adds unrecorded: their rows stay pending and the next run adds the
    // same bytes again. A database failure ends the run with that error.
    QCoro::AsyncGenerator<PinProgress> pinAllPendingWithProgress(std::function<bool()> shouldCancel,
                                                                 std::optional<QSet<QString>> onlyKeys = std::nullopt);

    // The CIDs the daemon holds pinned recursively (as cidKey), from one pin/ls. Raises
    // HttpError (or a decoder error) when the list cannot be read.
    QCoro::Task<QSet<QByteArray>> nodePins();

    // Returns every `pinned` row whose CID the daemon no longer holds to `pending`, in one
    // transaction, and gives their number. When the daemon's list cannot be read, nothing
    // changes and the failure is raised; when mayWrite() no longer holds once the list is in
    // (a pin began meanwhile), nothing changes either.
    QCoro::Task<int> reconcile(std::function<bool()> mayWrite = {});

    NodeApi &node() const { return m_node; }

private:
    // An asset's download as its add takes it: the upload's file name and bytes, or the failure
    // its row is to record.
    struct Download {
        QString fileName;
        QByteArray body;
        std::optional<QString> failure;
        // The failure in a few words, for the texts of a network fetch ("HTTP 404").
        QString cdnReason;
    };
    // An asset's download and, when it came, the add of its bytes.
    struct Attempt {
        Download download;
        std::optional<QString> cid;        // the node's CID of the bytes
        std::exception_ptr addFailure;     // the add's failure: the node's
    };
    // Shared by a Pin All run and one row's task, which may outlive it.
    struct AttemptState {
        bool addStarted = false;
    };
    // recorded: the row holds the outcome; nodeFailed: recorded as the row's error, and the
    // failure is the node's, not the asset's; nodeSilent: the node did not answer the add at all,
    // nothing recorded; cancelled: nothing recorded.
    enum class Outcome { recorded, nodeFailed, nodeSilent, cancelled };
    // Static, its client by value: a download a stopped run dropped ends on its own, perhaps
    // after the service is gone.
    // With pacing, the download waits out its host's pause and is tried again while the host
    // answers that it is busy.
    static QCoro::Task<Download> download(PinHttpClient client, QString assetUrl, qint64 maxBytes,
                                          std::shared_ptr<CdnPacing> pacing = {});
    // One row of a Pin All run: its download, then its add once the run gives it a slot, in row
    // order (none once the run's adds are over: then nothing is added). Static for the same reason as
    // download; it reaches the node only while the run holds its slots open.
    static QCoro::Task<Attempt> attemptRow(PinHttpClient client, NodeApi *node, QString assetUrl, qint64 maxBytes,
                                           std::shared_ptr<CdnPacing> pacing, std::shared_ptr<AddSlots> addSlots,
                                           qsizetype row, std::shared_ptr<AttemptState> state);
    // Records an attempt in its row: pinned, or from the network by CID when the CDN failed or
    // sent other bytes, or the failure; a network fetch that shouldCancel() stopped records
    // nothing; with keepRowWhenNodeSilent, an add the node did not answer at all records nothing
    // either (nodeSilent).
    QCoro::Task<Outcome> record(QString nftId, QString assetUrl, QString expectedCid, Attempt attempt,
                                std::function<bool()> shouldCancel = {}, bool keepRowWhenNodeSilent = false);
    // A row whose add was at the node when its run ended: pinned when the node took the expected
    // bytes (or any bytes, with no CID to check them against); otherwise left pending, the
    // CDN's wrong copy taken off the node again. Whether it was recorded.
    QCoro::Task<bool> recordLate(QString nftId, QString assetUrl, QString expectedCid, Attempt attempt);
    // The CDN's bytes of another CID were added before they could be checked: they go again,
    // unless another row holds that very CID.
    QCoro::Task<> dropWrongCopy(QString cid);
    // Pins expectedCid from the node's peers; records the row pinned from the network, or the
    // failure (nodeFailed when the node refused the connection). cdnReason says why the CDN's copy
    // was not used.
    QCoro::Task<Outcome> fetchFromNetwork(QString nftId, QString assetUrl, QString expectedCid, QString cdnReason,
                                          std::function<bool()> shouldCancel);
    bool mayFetchFromNetwork(const QString &expectedCid) const;
    NetworkFetch currentNetworkFetch() const { return networkFetchSource ? networkFetchSource() : networkFetch; }
    // A refused connection tells the gateway's listeners the daemon is gone.
    void noteFailure(const NodeError &error) const;

    std::unique_ptr<NodeApi> m_ownNode;
    NodeApi &m_node;
    PinHttpClient m_client;
};

}  // namespace kolvex
