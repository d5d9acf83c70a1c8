#pragma once

#include <QByteArray>
#include <QString>

namespace kolvex {

// <config home>/autostart/io.kolvex.KolvexIpfs.desktop: the XDG autostart entry that starts the
// app when the user logs in.
QString autostartEntryPath();

// One argument of an Exec line, quoted and escaped as the desktop entry format asks, so that a path
// with spaces, quotes, "$" or "%" runs that path and nothing else.
QString desktopExecArgument(const QString &argument);

// The entry's text for this program path.
QByteArray autostartEntryText(const QString &program);

// Writes the entry atomically (a temporary file, then a rename); throws AppError when it cannot.
void writeAutostartEntry(const QString &program);
// Removes the entry; true when none is left. A missing entry is not an error.
bool removeAutostartEntry();

}  // namespace kolvex
