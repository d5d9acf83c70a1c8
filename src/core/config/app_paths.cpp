#include "config/app_paths.h"

#include <QDir>

namespace kolvex {

QString homeDir()
{
    if (qEnvironmentVariableIsSet("HOME"))
        return qEnvironmentVariable("HOME");
    if (qEnvironmentVariableIsSet("USERPROFILE"))
        return qEnvironmentVariable("USERPROFILE");
    return QStringLiteral(".");
}

QString appDir()
{
    return homeDir() + QDir::separator() + QStringLiteral(".kolvex-ipfs");
}

QString databasePath()
{
    return appDir() + QDir::separator() + QStringLiteral("kolvex_ipfs.db");
}

QString helpMarkerPath()
{
    return appDir() + QDir::separator() + QStringLiteral("help_shown");
}

QString ipfsRepoPath()
{
    const QString configured = qEnvironmentVariable("IPFS_PATH");
    if (!configured.isEmpty())
        return configured;
    return homeDir() + QDir::separator() + QStringLiteral(".ipfs");
}

}  // namespace kolvex
