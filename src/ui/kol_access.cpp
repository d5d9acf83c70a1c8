/*
 * Tracks two facts for the screens: whether the last input was a key, and whether motion should be
 * reduced. An event filter on the application object feeds the first, while the second starts from
 * the stored choice or, without one, the desktop's. Both setters ignore unchanged values.
 */
#include "kol_access.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace kolvex::ui {

namespace {
const QString reducedMotionKey = QStringLiteral("accessibility/reducedMotion");
}

KolAccess::KolAccess(QObject *parent)
    : QObject(parent), m_desktopReducedMotion(readDesktopReducedMotion())
{
    // An invalid value means nothing was ever stored, which differs from a stored false: that one
    // still overrides a desktop asking for less motion. The default QSettings relies on the
    // organization and application names being set beforehand.
    const QVariant stored = QSettings().value(reducedMotionKey);
    m_reducedMotion = stored.isValid() ? stored.toBool() : m_desktopReducedMotion;
    if (auto *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void KolAccess::setReducedMotion(bool on)
{
    if (on == m_reducedMotion)
        return;
    m_reducedMotion = on;
    QSettings().setValue(reducedMotionKey, on);
    emit reducedMotionChanged();
}

bool KolAccess::readDesktopReducedMotion()
{
    const QByteArray forced = qgetenv("KOLVEX_REDUCED_MOTION");
    // Any nonempty value decides the matter, so "0" turns reduction off even where the desktop
    // asks for it.
    if (!forced.isEmpty())
        return forced == "1";

    // KDE: an animation speed of 0 turns animations off.
    const QString kdeglobals = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    if (!kdeglobals.isEmpty()) {
        const QVariant factor = QSettings(kdeglobals, QSettings::IniFormat).value(QStringLiteral("KDE/AnimationDurationFactor"));
        // Without this key the search goes on to the next desktop check instead of settling on
        // false.
        if (factor.isValid())
            return factor.toDouble() == 0.0;
    }

    // GNOME and the desktops built on its settings.
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (!gsettings.isEmpty() && (desktop.contains(u"GNOME", Qt::CaseInsensitive) || desktop.contains(u"Unity")
                                 || desktop.contains(u"Cinnamon") || desktop.contains(u"MATE") || desktop.contains(u"Budgie"))) {
        QProcess process;
        process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                  QStringLiteral("enable-animations")});
        // This blocks the caller for up to a second; on a timeout or failed exit the result falls
        // through to false.
        if (process.waitForFinished(1000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return process.readAllStandardOutput().trimmed() == "false";
    }
    return false;
}

bool KolAccess::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A modifier alone (Ctrl of a click) says nothing about where focus is going.
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta)
            setKeyboardFocus(true);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setKeyboardFocus(false);
        break;
    default:
        break;
    }
    // The base filter returns false, so the watched event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void KolAccess::setKeyboardFocus(bool on)
{
    // One press can pass the application filter several times on its way to an item, yet it
    // signals once at most.
    if (on == m_keyboardFocus)
        return;
    m_keyboardFocus = on;
    emit keyboardFocusChanged();
}

}  // namespace kolvex::ui
