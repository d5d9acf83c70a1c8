#pragma once

#include <QString>
#include <QStringList>

namespace kolvex {

// The network settings written into the daemon's repository configuration before each launch.
struct KuboConfigValues {
    QString api;          // Addresses.API
    QString gateway;      // Addresses.Gateway
    QStringList swarm;    // Addresses.Swarm
};

// The loopback addresses for the given ports: API and gateway on 127.0.0.1, swarm on both loopbacks.
KuboConfigValues kuboConfigValues(quint16 apiPort = 5001, quint16 gatewayPort = 8080, quint16 swarmPort = 4001);

// Rewrites the JSON object in configPath: Swarm.ConnMgr gets the connection limits and Addresses
// the values above; other keys and the key order stay, new keys come last, two-space indentation.
// The file is replaced atomically. A missing or unreadable file, one that is not a JSON object, or
// a "Swarm", "ConnMgr" or "Addresses" that is not an object leaves the file untouched.
// Returns whether the file now holds the settings.
bool applyConnectionLimits(const QString &configPath, const KuboConfigValues &values);

}  // namespace kolvex
