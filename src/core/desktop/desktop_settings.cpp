#include "desktop/desktop_settings.h"

#include <QDir>
#include <QSettings>

#include "config/app_paths.h"

namespace kolvex {

QString xdgConfigHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return homeDir() + QStringLiteral("/.config");
}

QString DesktopSettings::filePath()
{
    return xdgConfigHome() + QStringLiteral("/Kolvex/Kolvex IPFS.conf");
}

bool DesktopSettings::value(const char *key) const
{
    const QSettings settings(filePath(), QSettings::IniFormat);
    return settings.value(QLatin1String(key), false).toBool();
}

void DesktopSettings::setValue(const char *key, bool on)
{
    // QSettings writes through a temporary file and a rename.
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setValue(QLatin1String(key), on);
    settings.sync();
}

bool DesktopSettings::launchAtLogin() const { return value("desktop/launchAtLogin"); }
void DesktopSettings::setLaunchAtLogin(bool on) { setValue("desktop/launchAtLogin", on); }
bool DesktopSettings::keepInTray() const { return value("desktop/keepInTray"); }
void DesktopSettings::setKeepInTray(bool on) { setValue("desktop/keepInTray", on); }

}  // namespace kolvex
