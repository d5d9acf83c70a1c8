/*
 * Builds the two translated disk-full messages, putting the archive folder or the database path in
 * place of %1.
 */
#include "util/disk_full.h"

#include <QCoreApplication>

namespace kolvex {

QString diskFullArchiveText(const QString &folder)
{
    return QCoreApplication::translate("DiskFull", "The disk is full: cannot write the archive to %1").arg(folder);
}

QString diskFullDatabaseText(const QString &databasePath)
{
    return QCoreApplication::translate("DiskFull", "The disk is full: cannot save the pin state in %1").arg(databasePath);
}

}  // namespace kolvex
