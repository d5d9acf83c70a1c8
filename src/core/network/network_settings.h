#pragma once

#include <QStringList>

#include <chrono>

namespace kolvex {

// Whether a pin whose download failed asks the node for the CID instead, and how long that
// fetch from peers may take.
struct NetworkFetchSettings {
    static constexpr std::chrono::seconds kDefaultTimeLimit{120};
    static constexpr std::chrono::seconds kMinTimeLimit{10};
    static constexpr std::chrono::seconds kMaxTimeLimit{3600};

    bool enabled = true;
    std::chrono::seconds timeLimit = kDefaultTimeLimit;
};

// The network preferences, kept in the app's settings file beside the desktop toggles (see
// DesktopSettings), read on each use so a test's temporary HOME is honoured. The peers live here
// and not only in the node's config, so a re-initialised node gets them back.
class NetworkSettings {
public:
    // A stored limit outside kMinTimeLimit..kMaxTimeLimit is brought inside it.
    NetworkFetchSettings networkFetch() const;
    void setNetworkFetch(const NetworkFetchSettings &settings);

    // The peer addresses the collector added, in the order added (each a whole multiaddr ending
    // in /p2p/<peer ID>).
    QStringList peers() const;
    void setPeers(const QStringList &addresses);

    // Peers removed while the daemon was not running: taken out of the node's Peering.Peers at
    // its next start.
    QStringList removedPeerIds() const;
    void setRemovedPeerIds(const QStringList &peerIds);
};

}  // namespace kolvex
