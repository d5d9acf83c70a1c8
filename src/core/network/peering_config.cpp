#include "network/peering_config.h"

#include <QJsonObject>

namespace kolvex {
namespace {

const QString kId = QStringLiteral("ID");
const QString kAddrs = QStringLiteral("Addrs");

}  // namespace

QJsonArray peeringWith(const QJsonValue &peers, const PeerAddress &peer)
{
    QJsonArray entries = peers.toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries[i].toObject();
        if (entry.value(kId).toString() != peer.peerId)
            continue;
        QJsonArray addrs = entry.value(kAddrs).toArray();
        if (!peer.transport.isEmpty() && !addrs.contains(peer.transport))
            addrs.append(peer.transport);
        entry.insert(kAddrs, addrs);
        entries[i] = entry;
        return entries;
    }
    QJsonArray addrs;
    if (!peer.transport.isEmpty())
        addrs.append(peer.transport);
    entries.append(QJsonObject{{kId, peer.peerId}, {kAddrs, addrs}});
    return entries;
}

QJsonArray peeringWithout(const QJsonValue &peers, const QString &peerId)
{
    QJsonArray kept;
    for (const QJsonValue &entry : peers.toArray())
        if (entry.toObject().value(kId).toString() != peerId)
            kept.append(entry);
    return kept;
}

}  // namespace kolvex
