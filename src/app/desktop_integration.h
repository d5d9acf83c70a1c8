#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;
class QWindow;

namespace kolvex {

class AppStartup;
class DashboardController;
class KolvexIpfsApp;

// The desktop side of the app that the dashboard's "…" menu turns on: launch at login (an XDG
// autostart entry) and keep running in the tray (a tray icon with Show and Quit; closing the
// window then hides it). Both off until the user turns them on; both remembered in
// DesktopSettings. Handed to the window as its "desktop" property; the tray's tooltip follows the
// app root start-up makes.
class DesktopIntegration : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY changed)
    Q_PROPERTY(bool keepInTray READ keepInTray NOTIFY changed)
    Q_PROPERTY(bool trayAvailable READ trayAvailable CONSTANT)
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)

public:
    struct Options {
        // The Exec of the autostart entry: the running program.
        QString programPath;
        // Unset: ask QSystemTrayIcon. Tests set it, as no tray host runs offscreen.
        std::optional<bool> trayAvailable;
    };

    explicit DesktopIntegration(Options options, QObject *parent = nullptr);
    ~DesktopIntegration() override;

    bool launchAtLogin() const { return m_launchAtLogin; }
    bool keepInTray() const { return m_tray != nullptr; }
    bool trayAvailable() const { return m_trayAvailable; }
    QString lastError() const { return m_lastError; }

    Q_INVOKABLE void setLaunchAtLogin(bool on);
    Q_INVOKABLE void setKeepInTray(bool on);

    // The main window: what the tray shows and hides.
    void attachWindow(QWindow *window);
    // The tooltip follows the daemon and the Pin All progress of the app root start-up hands over.
    void followStartup(AppStartup *startup);

    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }
    QMenu *trayMenu() const { return m_trayMenu.get(); }

public slots:
    void showWindow();

signals:
    void changed();

private slots:
    void followApp(kolvex::KolvexIpfsApp *app);
    void followDashboard();
    void updateToolTip();

private:
    void createTray();

    Options m_options;
    bool m_trayAvailable = false;
    bool m_launchAtLogin = false;
    QString m_lastError;
    QPointer<QWindow> m_window;
    QPointer<KolvexIpfsApp> m_app;
    QPointer<DashboardController> m_dashboard;
    std::unique_ptr<QMenu> m_trayMenu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

// The app's icon, drawn from the SVG in the resources at the sizes a tray and a window use.
QIcon appIcon();

}  // namespace kolvex
