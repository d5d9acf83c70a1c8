#include "network/network_fetch_preferences.h"

#include <algorithm>

namespace kolvex {

NetworkFetchPreferences::NetworkFetchPreferences(QObject *parent)
    : QObject(parent), m_settings(NetworkSettings().networkFetch())
{
}

void NetworkFetchPreferences::setEnabled(bool on)
{
    if (m_settings.enabled == on)
        return;
    m_settings.enabled = on;
    NetworkSettings().setNetworkFetch(m_settings);
    emit enabledChanged();
}

void NetworkFetchPreferences::setTimeLimitSeconds(int seconds)
{
    const auto limit = std::clamp(std::chrono::seconds(seconds), NetworkFetchSettings::kMinTimeLimit,
                                  NetworkFetchSettings::kMaxTimeLimit);
    if (m_settings.timeLimit == limit)
        return;
    m_settings.timeLimit = limit;
    NetworkSettings().setNetworkFetch(m_settings);
    emit timeLimitChanged();
}

}  // namespace kolvex
