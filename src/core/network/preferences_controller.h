#pragma once

#include <QObject>

#include "network/network_fetch_preferences.h"
#include "network/peers_controller.h"

namespace kolvex {

class KuboService;

// What the Preferences window draws: one object per page, each built once with the app root.
class PreferencesController : public QObject {
    Q_OBJECT
    // This device and Peers.
    Q_PROPERTY(kolvex::PeersController *peers READ peers CONSTANT)
    Q_PROPERTY(kolvex::NetworkFetchPreferences *networkFetch READ networkFetch CONSTANT)

public:
    explicit PreferencesController(KuboService *kubo, QObject *parent = nullptr)
        : QObject(parent), m_peers(new PeersController(kubo, std::chrono::seconds(3), this)),
          m_networkFetch(new NetworkFetchPreferences(this))
    {
    }

    PeersController *peers() const { return m_peers; }
    NetworkFetchPreferences *networkFetch() const { return m_networkFetch; }

private:
    PeersController *m_peers;
    NetworkFetchPreferences *m_networkFetch;
};

}  // namespace kolvex
