#include "desktop/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "desktop/desktop_settings.h"
#include "util/app_error.h"

namespace kolvex {
namespace {

// A value of type string: the desktop-entry format's escapes for backslash and the control characters.
QString escapeString(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

QString autostartEntryPath()
{
    return xdgConfigHome() + QStringLiteral("/autostart/io.kolvex.KolvexIpfs.desktop");
}

QString desktopExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = argument;
    // Field codes start with "%": a literal one is doubled.
    arg.replace(u'%', QLatin1String("%%"));
    bool quote = arg.isEmpty();
    for (const QChar c : std::as_const(arg))
        quote = quote || reserved.contains(c);
    if (!quote)
        return escapeString(arg);
    QString quoted;
    for (const QChar c : std::as_const(arg)) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // The string escapes apply on top of the quoting (a literal backslash ends up as four).
    return escapeString(u'"' + quoted + u'"');
}

QByteArray autostartEntryText(const QString &program)
{
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Kolvex IPFS\n"
                             "Comment=Keep your Kolvex collection pinned on your own IPFS node\n"
                             "Icon=io.kolvex.KolvexIpfs\n"
                             "TryExec=%1\n"
                             "Exec=%2\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapeString(program), desktopExecArgument(program));
    return text.toUtf8();
}

void writeAutostartEntry(const QString &program)
{
    const QString path = autostartEntryPath();
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw AppError(QStringLiteral("cannot create %1").arg(QFileInfo(path).path()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(autostartEntryText(program)) < 0 || !file.commit())
        throw AppError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

bool removeAutostartEntry()
{
    const QString path = autostartEntryPath();
    // remove() first: a dangling link does not "exist" but is still an entry.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

}  // namespace kolvex
