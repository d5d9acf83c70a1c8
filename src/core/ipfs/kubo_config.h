#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kolvex {

// The network settings written into the daemon's repository configuration before each launch.
struct KuboConfigValues {
    QString api;          // Addresses.API
    QString gateway;      // Addresses.Gateway
    QStringList swarm;    // Addresses.Swarm
};

// The addresses for the given ports: API and gateway on 127.0.0.1 only; the swarm on every
// interface (IPv4 and IPv6), so other nodes can connect and fetch the collection from this one.
KuboConfigValues kuboConfigValues(quint16 apiPort = 5001, quint16 gatewayPort = 8080, quint16 swarmPort = 4001);

// Rewrites the JSON object in configPath: Swarm.ConnMgr gets the connection limits and Addresses
// the values above; other keys and the key order stay, new keys come last, two-space indentation.
// The file is replaced atomically. A missing or unreadable file, one that is not a JSON object, or
// a "Swarm", "ConnMgr" or "Addresses" that is not an object leaves the file untouched.
// Returns whether the file now holds the settings.
bool applyConnectionLimits(const QString &configPath, const KuboConfigValues &values);

// A listen address of the node's control surfaces that other computers could reach.
struct ExposedAddress {
    QString key;      // "Addresses.API", "Addresses.Gateway", "Addresses.RPC"
    QString address;  // the multiaddr as written
};

// The API, RPC and gateway addresses (a text or an array of texts each) of a node's config that
// are not on a loopback interface: 0.0.0.0, ::, a LAN address, any /dns name. Swarm addresses
// are not looked at: other nodes are meant to reach those. A config that cannot be read gives none
// (the daemon refuses it itself).
QList<ExposedAddress> exposedControlAddresses(const QByteArray &configJson);

}  // namespace kolvex
