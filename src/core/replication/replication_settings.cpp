/*
 * Keeps the service list as one array in an INI file, each call opening its own QSettings so that
 * no state stays in the object. Reading and writing rely on the same key names, so a key changed
 * in one method has to change in the other. An entry that services() leaves out is gone from the
 * file once the returned list is passed to setServices().
 */
#include "replication/replication_settings.h"

#include <QSettings>

#include "desktop/desktop_settings.h"

namespace kolvex {

QList<ServiceSettings> ReplicationSettings::services() const
{
    QSettings settings(DesktopSettings::filePath(), QSettings::IniFormat);
    QList<ServiceSettings> services;
    // Gives 0 when the array is absent, and the result is then an empty list.
    const int count = settings.beginReadArray(QStringLiteral("replication/services"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        ServiceSettings s;
        s.id = settings.value(QStringLiteral("id")).toString();
        s.name = settings.value(QStringLiteral("name")).toString();
        const EndpointCheck endpoint = normaliseEndpoint(settings.value(QStringLiteral("endpoint")).toString());
        s.kind = serviceKindOf(settings.value(QStringLiteral("kind")).toString());
        s.clusterUser = settings.value(QStringLiteral("clusterUser")).toString();
        s.paused = settings.value(QStringLiteral("paused"), false).toBool();
        s.replicate = settings.value(QStringLiteral("replicate"), false).toBool();
        // An entry edited by hand into something unusable is left out rather than called.
        if (s.id.isEmpty() || !endpoint.ok())
            continue;
        s.endpoint = endpoint.url;
        services.append(s);
    }
    settings.endArray();
    return services;
}

void ReplicationSettings::setServices(const QList<ServiceSettings> &services)
{
    // QSettings writes through a temporary file and a rename.
    QSettings settings(DesktopSettings::filePath(), QSettings::IniFormat);
    // Without this, a list that shrinks from three services to two would leave the third one's
    // keys in the file, since writing an array touches only the indexes it sets.
    settings.remove(QStringLiteral("replication/services"));
    settings.beginWriteArray(QStringLiteral("replication/services"), int(services.size()));
    for (int i = 0; i < services.size(); ++i) {
        const ServiceSettings &s = services[i];
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("id"), s.id);
        settings.setValue(QStringLiteral("name"), s.name);
        settings.setValue(QStringLiteral("endpoint"), s.endpoint.toString());
        settings.setValue(QStringLiteral("kind"), serviceKindName(s.kind));
        settings.setValue(QStringLiteral("clusterUser"), s.clusterUser);
        settings.setValue(QStringLiteral("paused"), s.paused);
        settings.setValue(QStringLiteral("replicate"), s.replicate);
    }
    settings.endArray();
    // Pushes the changes to the file now instead of leaving that to the destructor.
    settings.sync();
}

}  // namespace kolvex
