#pragma once

#include <QObject>

#include "network/network_settings.h"

namespace kolvex {

// The Network fetch page of Preferences: whether a pin whose download failed fetches the CID
// from peers, and for how long. Each change is saved at once; the pin pipeline reads
// NetworkSettings::networkFetch() at each pin.
class NetworkFetchPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(int timeLimitSeconds READ timeLimitSeconds WRITE setTimeLimitSeconds NOTIFY timeLimitChanged)
    Q_PROPERTY(int minTimeLimitSeconds READ minTimeLimitSeconds CONSTANT)
    Q_PROPERTY(int maxTimeLimitSeconds READ maxTimeLimitSeconds CONSTANT)
    Q_PROPERTY(int defaultTimeLimitSeconds READ defaultTimeLimitSeconds CONSTANT)

public:
    explicit NetworkFetchPreferences(QObject *parent = nullptr);

    bool enabled() const { return m_settings.enabled; }
    void setEnabled(bool on);
    int timeLimitSeconds() const { return int(m_settings.timeLimit.count()); }
    // Brought inside the minimum and maximum.
    void setTimeLimitSeconds(int seconds);
    static int minTimeLimitSeconds() { return int(NetworkFetchSettings::kMinTimeLimit.count()); }
    static int maxTimeLimitSeconds() { return int(NetworkFetchSettings::kMaxTimeLimit.count()); }
    static int defaultTimeLimitSeconds() { return int(NetworkFetchSettings::kDefaultTimeLimit.count()); }

signals:
    void enabledChanged();
    void timeLimitChanged();

private:
    NetworkFetchSettings m_settings;
};

}  // namespace kolvex
