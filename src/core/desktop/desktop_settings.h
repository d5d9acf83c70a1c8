#pragma once

#include <QString>

namespace kolvex {

// $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config (the XDG base directory rules).
QString xdgConfigHome();

// The desktop toggles, both off until the user turns them on, kept in the app's own settings file
// (<config home>/Kolvex/Kolvex IPFS.conf, where QSettings("Kolvex", "Kolvex IPFS") keeps it). The
// path is worked out on each use, so a test's temporary HOME is honoured.
class DesktopSettings {
public:
    static QString filePath();

    bool launchAtLogin() const;
    void setLaunchAtLogin(bool on);
    bool keepInTray() const;
    void setKeepInTray(bool on);

private:
    bool value(const char *key) const;
    void setValue(const char *key, bool on);
};

}  // namespace kolvex
