#pragma once

#include <QString>

namespace kolvex {

// What the tray icon tells about the app while its window may be hidden.
struct TrayState {
    QString daemonStatus;  // "idle", "starting", "ready", "error"
    int peerCount = 0;
    bool pinningAll = false;
    int pinDone = 0;
    int pinTotal = 0;
};

// "Kolvex IPFS", then the daemon's state, then Pin All's progress while a run is going.
QString trayToolTip(const TrayState &state);

}  // namespace kolvex
