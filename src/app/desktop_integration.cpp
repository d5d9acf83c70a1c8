#include "desktop_integration.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWindow>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

#include "dashboard/dashboard_controller.h"
#include "desktop/autostart_entry.h"
#include "desktop/desktop_settings.h"
#include "desktop/tray_tooltip.h"
#include "ipfs/kubo_service.h"
#include "startup/kolvex_ipfs_app.h"
#include "util/app_error.h"
#include "util/logging.h"

namespace kolvex {
namespace {

void report(const QString &message)
{
    qCInfo(lcDesktop).noquote() << message;
}

}  // namespace

DesktopIntegration::DesktopIntegration(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    m_trayAvailable = m_options.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());
    const DesktopSettings settings;
    if (settings.launchAtLogin()) {
        m_launchAtLogin = true;
        // Rewritten at each start, so the entry follows the program if it moved.
        try {
            writeAutostartEntry(m_options.programPath);
        } catch (...) {
            m_lastError = errorText(std::current_exception());
            report(m_lastError);
        }
    }
    if (settings.keepInTray()) {
        if (m_trayAvailable)
            createTray();
        else
            report(QStringLiteral("no system tray: the window quits the app when closed"));
    }
}

DesktopIntegration::~DesktopIntegration()
{
    if (m_tray)
        QGuiApplication::setQuitOnLastWindowClosed(true);
}

void DesktopIntegration::setLaunchAtLogin(bool on)
{
    m_lastError.clear();
    try {
        if (on) {
            writeAutostartEntry(m_options.programPath);
        } else if (!removeAutostartEntry()) {
            throw AppError(QStringLiteral("cannot remove %1").arg(autostartEntryPath()));
        }
        m_launchAtLogin = on;
        DesktopSettings().setLaunchAtLogin(on);
    } catch (...) {
        m_lastError = errorText(std::current_exception());
        report(m_lastError);
    }
    emit changed();
}

void DesktopIntegration::setKeepInTray(bool on)
{
    m_lastError.clear();
    if (on && !m_trayAvailable) {
        m_lastError = tr("No system tray is available on this desktop.");
    } else if (on && !m_tray) {
        createTray();
        DesktopSettings().setKeepInTray(true);
    } else if (!on && m_tray) {
        m_tray.reset();
        m_trayMenu.reset();
        QGuiApplication::setQuitOnLastWindowClosed(true);
        DesktopSettings().setKeepInTray(false);
        // A window hidden in the tray would be out of reach without it.
        showWindow();
    }
    emit changed();
}

void DesktopIntegration::createTray()
{
    m_trayMenu = std::make_unique<QMenu>();
    QAction *show = m_trayMenu->addAction(tr("Show"));
    show->setObjectName(QStringLiteral("trayShow"));
    connect(show, &QAction::triggered, this, &DesktopIntegration::showWindow);
    QAction *quit = m_trayMenu->addAction(tr("Quit"));
    quit->setObjectName(QStringLiteral("trayQuit"));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_tray = std::make_unique<QSystemTrayIcon>(appIcon());
    m_tray->setContextMenu(m_trayMenu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            showWindow();
    });
    // The window hides instead of closing; only Quit ends the app (and stops the daemon).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    updateToolTip();
    m_tray->show();
}

void DesktopIntegration::attachWindow(QWindow *window)
{
    m_window = window;
}

void DesktopIntegration::followStartup(AppStartup *startup)
{
    connect(startup, &AppStartup::appChanged, this, &DesktopIntegration::followApp);
    followApp(startup->app());
}

void DesktopIntegration::followApp(KolvexIpfsApp *app)
{
    if (app == m_app)
        return;
    if (KolvexIpfsApp *old = m_app) {
        disconnect(old, nullptr, this, nullptr);
        disconnect(old->services().kuboService.get(), nullptr, this, nullptr);
    }
    m_app = app;
    if (app) {
        connect(app->services().kuboService.get(), &KuboService::changed, this, &DesktopIntegration::updateToolTip);
        // A new screen brings a new dashboard (or none): follow its Pin All progress.
        connect(app, &KolvexIpfsApp::screenChanged, this, &DesktopIntegration::followDashboard);
    }
    followDashboard();
}

void DesktopIntegration::followDashboard()
{
    if (DashboardController *old = m_dashboard)
        disconnect(old->pinRun(), nullptr, this, nullptr);
    m_dashboard = m_app ? m_app->dashboard() : nullptr;
    if (DashboardController *dashboard = m_dashboard) {
        connect(dashboard->pinRun(), &PinRunController::stateChanged, this, &DesktopIntegration::updateToolTip);
        connect(dashboard->pinRun(), &PinRunController::progressChanged, this, &DesktopIntegration::updateToolTip);
    }
    updateToolTip();
}

void DesktopIntegration::updateToolTip()
{
    if (!m_tray)
        return;
    TrayState state;
    state.daemonStatus = QStringLiteral("idle");
    if (KolvexIpfsApp *app = m_app) {
        const KuboService *kubo = app->services().kuboService.get();
        state.daemonStatus = KuboService::statusName(kubo->status());
        state.peerCount = kubo->peerCount();
    }
    if (DashboardController *dashboard = m_dashboard) {
        state.pinningAll = dashboard->pinRun()->pinningAll();
        state.pinDone = dashboard->pinRun()->done();
        state.pinTotal = dashboard->pinRun()->total();
    }
    m_tray->setToolTip(trayToolTip(state));
}

void DesktopIntegration::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

QIcon appIcon()
{
    static const QIcon icon = [] {
        QIcon result;
        QSvgRenderer renderer(QStringLiteral(":/kolvex/icons/io.kolvex.KolvexIpfs.svg"));
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            result.addPixmap(QPixmap::fromImage(image));
        }
        return result;
    }();
    return icon;
}

}  // namespace kolvex
