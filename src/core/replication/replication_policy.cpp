/*
 * Turns the inputs of a replication pass into decisions, with no network, table or clock access.
 * Assets with an empty CID are skipped both when positions are indexed and when the collection is
 * compared with the rows. The two delay functions clamp their exponent and apply the policy's
 * maximum while the value is still a double, before it becomes a qint64.
 */
#include "replication/replication_policy.h"

#include <QHostAddress>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kolvex {
namespace {

bool privateAddress(const QHostAddress &address)
{
    if (address.isLoopback() || address.isLinkLocal())
        return true;
    // Built once, on the first call. IPv4 and IPv6 ranges can share the list because isInSubnet
    // returns false when the address and the subnet are of different protocols.
    static const QList<std::pair<QHostAddress, int>> ranges = {
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),
        QHostAddress::parseSubnet(QStringLiteral("127.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("fc00::/7")),
        QHostAddress::parseSubnet(QStringLiteral("fe80::/10")),
        QHostAddress::parseSubnet(QStringLiteral("::1/128")),
        QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("::/128")),
    };
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto &range) { return address.isInSubnet(range); });
}

}  // namespace

QHash<PinKeyView, qsizetype> assetPositions(const QList<ReplicaAsset> &assets)
{
    QHash<PinKeyView, qsizetype> positions;
    positions.reserve(assets.size());
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const ReplicaAsset &asset = assets.at(i);
        if (!asset.cid.isEmpty())
            positions.insert(PinKeyView{asset.nftId, asset.assetUrl}, i);
    }
    return positions;
}

QStringList publicOrigins(const QStringList &addresses)
{
    QStringList origins;
    QSet<QString> seen;
    for (const QString &address : addresses) {
        const QStringList parts = address.split(u'/');
        // "/ip4/1.2.3.4/tcp/4001/p2p/Qm…": parts[0] is empty, parts[1] the protocol.
        if (parts.size() < 3 || !parts[0].isEmpty() || !address.contains(QLatin1String("/p2p/")))
            continue;
        const QString protocol = parts[1];
        // A numeric address that does not parse gives a null host and is dropped. A DNS name is
        // not resolved here; localhost alone is turned away by name.
        if (protocol == u"ip4" || protocol == u"ip6") {
            const QHostAddress host(parts[2]);
            if (host.isNull() || privateAddress(host))
                continue;
        } else if (!protocol.startsWith(QLatin1String("dns"))) {
            continue;
        } else if (parts[2].compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
            continue;
        }
        if (seen.contains(address))
            continue;
        seen.insert(address);
        origins.append(address);
        if (origins.size() == 20)
            break;
    }
    return origins;
}

std::chrono::milliseconds nextCheckDelay(RemoteStatus status, int stableChecks, const PollPolicy &policy)
{
    using std::chrono::milliseconds;
    const int steps = std::clamp(stableChecks, 0, 40);
    if (status == RemoteStatus::failed)
        return std::chrono::hours(24 * 365);
    if (status == RemoteStatus::pinned) {
        // With the default policy a pinned row waits 10, 20, then 40 minutes; the eighth doubling
        // would give 2560 minutes, so 24 hours holds from there on.
        const double ms = double(policy.pinnedFirst.count()) * std::pow(2.0, steps);
        return milliseconds(qint64(std::min(ms, double(policy.pinnedMax.count()))));
    }
    // The defaults give 30 s, 45 s, then 67.5 s; after eight unchanged checks the product is about
    // 769 s, so the 10 minute cap applies.
    const double ms = double(policy.pendingFirst.count()) * std::pow(1.5, steps);
    return milliseconds(qint64(std::min(ms, double(policy.pendingMax.count()))));
}

std::chrono::milliseconds backoffDelay(int faults, double jitter, const PollPolicy &policy)
{
    const int steps = std::clamp(faults - 1, 0, 30);
    // The cap comes before the jitter, so the result may exceed backoffMax: by default nine faults
    // give 512 s, cut to 300 s, then spread between 150 and 450 s.
    const double ms = std::min(double(policy.backoffBase.count()) * std::pow(2.0, steps), double(policy.backoffMax.count()));
    return std::chrono::milliseconds(qint64(ms * (0.5 + std::clamp(jitter, 0.0, 1.0))));
}

ReconcilePlan reconcile(const QString &serviceId, const QList<ReplicaAsset> &collection,
                        const QHash<QString, RemotePinRow> &rows)
{
    ReconcilePlan plan;
    QSet<QString> present;
    for (const ReplicaAsset &asset : collection) {
        if (asset.cid.isEmpty())
            continue;
        const QString key = asset.pinKey();
        if (present.contains(key))
            continue;
        // Noted before the CIDs are compared, so a row whose CID changed enters leaving once, just
        // below, and not again in the last loop.
        present.insert(key);
        const auto it = rows.find(key);
        if (it != rows.end() && it->cid == asset.cid)
            continue;
        if (it != rows.end())
            plan.leaving.append(*it);
        RemotePinRow row;
        row.serviceId = serviceId;
        row.nftId = asset.nftId;
        row.assetUrl = asset.assetUrl;
        row.cid = asset.cid;
        plan.added.append(row);
    }
    // An asset that lost its CID was skipped above without being noted, so its old row leaves here
    // too.
    for (auto it = rows.begin(); it != rows.end(); ++it)
        if (!present.contains(it.key()))
            plan.leaving.append(*it);
    return plan;
}

}  // namespace kolvex
