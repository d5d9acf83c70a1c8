#pragma once

#include <QString>

#include <optional>

namespace kolvex {

// A peer the collector typed in: where it listens and who it is.
struct PeerAddress {
    QString address;   // the whole multiaddr, trimmed: "/ip4/192.0.2.7/tcp/4001/p2p/12D3KooW…"
    QString transport; // the part before /p2p/: "/ip4/192.0.2.7/tcp/4001"
    QString peerId;    // the text after /p2p/
};

// Either the peer, or why the text is not a peer address (a translated sentence).
struct PeerAddressCheck {
    std::optional<PeerAddress> peer;
    QString problem;
};

// Reads a peer address: a multiaddr of a host (/ip4, /ip6, /dns, /dns4, /dns6, /dnsaddr), a
// transport (/tcp/<port>, /udp/<port> with /quic or /quic-v1 and /webtransport, /ws, /wss, /tls),
// ending in /p2p/<peer ID>. Surrounding white space is dropped; nothing else is corrected.
PeerAddressCheck checkPeerAddress(const QString &text);

// A libp2p peer ID: a base58btc multihash (sha2-256 "Qm…", or identity "12D3KooW…") or a CIDv1
// with the libp2p-key codec in base32 ("bafz…") or base36 ("k51…").
bool isPeerId(const QString &text);

// The address of a loopback interface: /ip4/127.x.x.x or /ip6/::1 (a name is never taken as one,
// it may resolve anywhere).
bool isLoopbackMultiaddr(const QString &multiaddr);

}  // namespace kolvex
