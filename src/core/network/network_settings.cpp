#include "network/network_settings.h"

#include <QSettings>

#include <algorithm>

#include "desktop/desktop_settings.h"

namespace kolvex {
namespace {

const QString kFetchEnabled = QStringLiteral("network/fetchEnabled");
const QString kFetchTimeLimit = QStringLiteral("network/fetchTimeLimitSeconds");
const QString kPeers = QStringLiteral("network/peers");
const QString kRemovedPeerIds = QStringLiteral("network/removedPeerIds");

QStringList listAt(const QString &key)
{
    const QSettings settings(DesktopSettings::filePath(), QSettings::IniFormat);
    QStringList values = settings.value(key).toStringList();
    // An empty list reads back as one empty text.
    values.removeAll(QString());
    return values;
}

void setListAt(const QString &key, const QStringList &values)
{
    QSettings settings(DesktopSettings::filePath(), QSettings::IniFormat);
    settings.setValue(key, values);
    settings.sync();
}

}  // namespace

NetworkFetchSettings NetworkSettings::networkFetch() const
{
    const QSettings settings(DesktopSettings::filePath(), QSettings::IniFormat);
    NetworkFetchSettings fetch;
    fetch.enabled = settings.value(kFetchEnabled, true).toBool();
    bool ok = false;
    const qint64 seconds = settings.value(kFetchTimeLimit).toLongLong(&ok);
    if (ok)
        fetch.timeLimit = std::clamp(std::chrono::seconds(seconds), NetworkFetchSettings::kMinTimeLimit,
                                     NetworkFetchSettings::kMaxTimeLimit);
    return fetch;
}

void NetworkSettings::setNetworkFetch(const NetworkFetchSettings &fetch)
{
    QSettings settings(DesktopSettings::filePath(), QSettings::IniFormat);
    settings.setValue(kFetchEnabled, fetch.enabled);
    settings.setValue(kFetchTimeLimit, qint64(std::clamp(fetch.timeLimit, NetworkFetchSettings::kMinTimeLimit,
                                                         NetworkFetchSettings::kMaxTimeLimit)
                                                  .count()));
    settings.sync();
}

QStringList NetworkSettings::peers() const { return listAt(kPeers); }
void NetworkSettings::setPeers(const QStringList &addresses) { setListAt(kPeers, addresses); }
QStringList NetworkSettings::removedPeerIds() const { return listAt(kRemovedPeerIds); }
void NetworkSettings::setRemovedPeerIds(const QStringList &peerIds) { setListAt(kRemovedPeerIds, peerIds); }

}  // namespace kolvex
