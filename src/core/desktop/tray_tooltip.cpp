#include "desktop/tray_tooltip.h"

namespace kolvex {

QString trayToolTip(const TrayState &state)
{
    QString daemon;
    if (state.daemonStatus == QLatin1String("ready")) {
        daemon = state.peerCount == 1 ? QStringLiteral("IPFS daemon ready · 1 peer")
                                      : QStringLiteral("IPFS daemon ready · %1 peers").arg(state.peerCount);
    } else if (state.daemonStatus == QLatin1String("starting")) {
        daemon = QStringLiteral("IPFS daemon starting…");
    } else if (state.daemonStatus == QLatin1String("error")) {
        daemon = QStringLiteral("IPFS daemon unreachable");
    } else {
        daemon = QStringLiteral("IPFS daemon idle");
    }
    QString text = QStringLiteral("Kolvex IPFS\n") + daemon;
    if (state.pinningAll) {
        text += state.pinTotal > 0 ? QStringLiteral("\nPinning %1 of %2").arg(state.pinDone).arg(state.pinTotal)
                                   : QStringLiteral("\nPinning…");
    }
    return text;
}

}  // namespace kolvex
