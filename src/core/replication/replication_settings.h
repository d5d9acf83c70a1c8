#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include "replication/pinning_service_api.h"

namespace kolvex {

// One remote service as Preferences keeps it. Its access token is never here: it lives in the
// keychain under tokenKey().
struct ServiceSettings {
    QString id;  // stable, chosen when added; names its rows and its keychain entry
    QString name;
    QUrl endpoint;
    ServiceKind kind = ServiceKind::pinningService;
    QString clusterUser;     // a cluster's basic-auth user (its password is never kept)
    bool paused = false;
    bool replicate = false;  // "Replicate my collection": off until the collector turns it on

    QString tokenKey() const { return QStringLiteral("pinning-service/") + id; }
    bool operator==(const ServiceSettings &) const = default;
};

// The services in the app's settings file (the one DesktopSettings writes), read and written whole;
// the path is worked out on each use, so a test's temporary HOME is honoured.
class ReplicationSettings {
public:
    QList<ServiceSettings> services() const;
    void setServices(const QList<ServiceSettings> &services);
};

}  // namespace kolvex
