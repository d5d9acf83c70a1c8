#pragma once

// The pure rules of replication: which of the node's addresses a service may dial, when to ask
// about a pin again, how long to back off, and how the collection and the table meet.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

#include "replication/remote_pin_repository.h"

namespace kolvex {

// One asset of the collection as the replication sees it.
struct ReplicaAsset {
    QString nftId;
    QString assetUrl;
    QString cid;
    QString fandomKey;
    QString name;  // "{fandom} · {set} · {item}", the service's readable name of the pin

    QString pinKey() const { return nftId + u'|' + assetUrl; }

    bool operator==(const ReplicaAsset &) const = default;
};

// An asset's identity (nftId, assetUrl) as a hash key viewing the strings of a list kept beside
// the hash: no "nftId|assetUrl" text is made per asset of a large collection.
struct PinKeyView {
    QStringView nftId;
    QStringView assetUrl;

    friend bool operator==(const PinKeyView &a, const PinKeyView &b)
    {
        return a.nftId == b.nftId && a.assetUrl == b.assetUrl;
    }
};

inline size_t qHash(const PinKeyView &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.nftId, key.assetUrl);
}

// Position of each asset with a CID in assets, by identity (views into assets).
QHash<PinKeyView, qsizetype> assetPositions(const QList<ReplicaAsset> &assets);

// The node's multiaddrs a remote service can dial: those on neither loopback nor a private or
// link-local range (10/8, 172.16/12, 192.168/16, 169.254/16, 100.64/10, 127/8, ::1, fc00::/7,
// fe80::/10), each ending in /p2p/{peer}. Names (/dns4/…) are kept. Order kept, duplicates out,
// at most 20 (the API's cap).
QStringList publicOrigins(const QStringList &addresses);

struct PollPolicy {
    // First check after a request; a queued or pinning pin is asked about less often each time
    // its status stays the same (x1.5), up to pendingMax.
    std::chrono::milliseconds pendingFirst{std::chrono::seconds(30)};
    std::chrono::milliseconds pendingMax{std::chrono::minutes(10)};
    // A pinned one: after pinnedFirst, doubling each time it is still pinned, up to pinnedMax.
    std::chrono::milliseconds pinnedFirst{std::chrono::minutes(10)};
    std::chrono::milliseconds pinnedMax{std::chrono::hours(24)};
    // Rows due within this window of the earliest are asked about in the same batch.
    std::chrono::milliseconds coalesce{std::chrono::seconds(15)};
    // Backing off after faults: base * 2^(faults-1), up to max, times a jitter in [0.5, 1.5).
    std::chrono::milliseconds backoffBase{std::chrono::seconds(2)};
    std::chrono::milliseconds backoffMax{std::chrono::minutes(5)};
};

// When to ask about a row again, given its status and how many checks found it unchanged.
std::chrono::milliseconds nextCheckDelay(RemoteStatus status, int stableChecks, const PollPolicy &policy);
// The wait after the faults-th fault in a row; jitter in [0, 1).
std::chrono::milliseconds backoffDelay(int faults, double jitter, const PollPolicy &policy);

// What a pass must do to bring the table in line with the collection.
struct ReconcilePlan {
    QList<RemotePinRow> added;    // new rows: to request
    QList<RemotePinRow> leaving;  // rows of assets gone from the collection (or whose CID changed)
};
// Assets without a CID are not replicated. An asset whose CID changed leaves with its old row
// and comes back as a new one.
ReconcilePlan reconcile(const QString &serviceId, const QList<ReplicaAsset> &collection,
                        const QHash<QString, RemotePinRow> &rows);

}  // namespace kolvex
