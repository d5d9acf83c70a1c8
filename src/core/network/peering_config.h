#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include "network/multiaddr.h"

namespace kolvex {

// The node's Peering.Peers: an array of {"ID": peer ID, "Addrs": [multiaddr without /p2p/]}
// (null on a node that has none yet). Entries the app did not write are kept as they are.

// peers with peer added: its address joins the entry of its ID, or a new entry is appended.
QJsonArray peeringWith(const QJsonValue &peers, const PeerAddress &peer);
// peers without the entry of peerId.
QJsonArray peeringWithout(const QJsonValue &peers, const QString &peerId);

}  // namespace kolvex
