#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kolvex::ui {

// What the screens need to serve keyboards and people sensitive to motion:
// - keyboardFocus: the last input was a key, so a focused control shows its focus ring (a click
//   hides it again, as desktops do);
// - reducedMotion: animations run in no time and spinners stand still. It starts from the
//   desktop's setting (GNOME's enable-animations, KDE's AnimationDurationFactor, or
//   KOLVEX_REDUCED_MOTION=1) and the "…" menu's toggle overrides it, remembered in the settings.
class KolAccess : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool keyboardFocus READ keyboardFocus NOTIFY keyboardFocusChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
    Q_PROPERTY(bool desktopReducedMotion READ desktopReducedMotion CONSTANT)

public:
    explicit KolAccess(QObject *parent = nullptr);

    bool keyboardFocus() const { return m_keyboardFocus; }
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool on);
    bool desktopReducedMotion() const { return m_desktopReducedMotion; }

    // The desktop's choice, read once: true when it asks for less motion.
    static bool readDesktopReducedMotion();

signals:
    void keyboardFocusChanged();
    void reducedMotionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setKeyboardFocus(bool on);

    bool m_keyboardFocus = false;
    bool m_desktopReducedMotion = false;
    bool m_reducedMotion = false;
};

}  // namespace kolvex::ui
