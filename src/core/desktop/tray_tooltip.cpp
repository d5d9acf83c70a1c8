#include "desktop/tray_tooltip.h"

#include <QCoreApplication>
#include <QStringList>

namespace kolvex {

QString trayToolTip(const TrayState &state)
{
    QString daemon;
    if (state.daemonStatus == QLatin1String("ready"))
        daemon = QCoreApplication::translate("TrayToolTip", "IPFS daemon ready · %n peers", nullptr, state.peerCount);
    else if (state.daemonStatus == QLatin1String("starting"))
        daemon = QCoreApplication::translate("TrayToolTip", "IPFS daemon starting…");
    else if (state.daemonStatus == QLatin1String("error"))
        daemon = QCoreApplication::translate("TrayToolTip", "IPFS daemon unreachable");
    else
        daemon = QCoreApplication::translate("TrayToolTip", "IPFS daemon idle");
    // One line each: the app's name (not translated), the daemon, a running Pin All.
    QStringList lines{QStringLiteral("Kolvex IPFS"), daemon};
    if (state.pinningAll) {
        lines.append(state.pinTotal > 0 ? QCoreApplication::translate("TrayToolTip", "Pinning %1 of %2")
                                              .arg(state.pinDone)
                                              .arg(state.pinTotal)
                                        : QCoreApplication::translate("TrayToolTip", "Pinning…"));
    }
    return lines.join(u'\n');
}

}  // namespace kolvex
