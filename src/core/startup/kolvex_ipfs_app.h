#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

#include "account/auth_service.h"
#include "dashboard/dashboard_controller.h"
#include "ipfs/kubo_service.h"
#include "network/preferences_controller.h"
#include "replication/replication_controller.h"
#include "screens/login_controller.h"
#include "startup/startup.h"
#include "util/log_book.h"

namespace kolvex {

// The root of the user interface: owns the services for the rest of the run, chooses between the
// login screen and the dashboard from the authentication state, and ties the local daemon to the
// application's life (started when first shown, stopped when the application quits).
class KolvexIpfsApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(kolvex::AuthService *authService READ authService CONSTANT)
    Q_PROPERTY(kolvex::KuboService *kuboService READ kuboService CONSTANT)
    Q_PROPERTY(kolvex::LoginController *loginController READ loginController NOTIFY screenChanged)
    Q_PROPERTY(kolvex::DashboardController *dashboard READ dashboard NOTIFY screenChanged)
    Q_PROPERTY(QString userLabel READ userLabel NOTIFY userLabelChanged)
    // Preferences → Replication and the remote figures of the cards.
    Q_PROPERTY(kolvex::ReplicationController *replication READ replication CONSTANT)
    // The app's recent log lines, for the log view.
    Q_PROPERTY(kolvex::LogBook *appLog READ appLogBook CONSTANT)
    // The Preferences window's pages; they follow the daemon, not the signed-in collector.
    Q_PROPERTY(kolvex::PreferencesController *preferences READ preferences CONSTANT)

public:
    // Waiting before the first authentication value, then Login or Dashboard.
    enum class Screen { Waiting, Login, Dashboard };
    Q_ENUM(Screen)

    explicit KolvexIpfsApp(AppServices services, QObject *parent = nullptr);
    ~KolvexIpfsApp() override;

    Screen screen() const { return m_screen; }
    // "waiting", "login", "dashboard": the screen as the log prints it.
    QString screenName() const;
    QString userLabel() const;

    AppServices &services() { return m_services; }
    AuthService *authService() const { return m_services.authService.get(); }
    KuboService *kuboService() const { return m_services.kuboService.get(); }
    LoginController *loginController() const { return m_loginController.get(); }
    DashboardController *dashboard() const { return m_dashboard.get(); }
    ReplicationController *replication() const { return m_services.replication.get(); }
    LogBook *appLogBook() const;
    PreferencesController *preferences() const { return m_preferences; }

public slots:
    // The root is on screen: start the daemon without waiting for it.
    void shown();
    void signOut();

signals:
    void screenChanged();
    void userLabelChanged();

private:
    void route();
    // Hands the dashboard's collection and the daemon's addresses to the replication.
    void feedReplication();
    void feedNodeAddresses();

    AppServices m_services;
    // Collection changes come in bursts (a pin run redraws after every asset): fed once they settle.
    QTimer m_replicationFeed;
    Screen m_screen = Screen::Waiting;
    std::unique_ptr<LoginController> m_loginController;
    std::unique_ptr<DashboardController> m_dashboard;
    PreferencesController *m_preferences;
    bool m_shown = false;
};

// What start-up hands the window: the app root once the services are built, or the failure
// report when they could not be. The host creates it before the window and passes it in as the
// window's initial `startup` property; it owns the root.
class AppStartup : public QObject {
    Q_OBJECT
    Q_PROPERTY(kolvex::KolvexIpfsApp *app READ app NOTIFY appChanged)
    Q_PROPERTY(QString errorReport READ errorReport NOTIFY errorReportChanged)

public:
    using QObject::QObject;

    KolvexIpfsApp *app() const { return m_app; }
    QString errorReport() const { return m_errorReport; }
    // Takes the root (parenting it to this object).
    void setApp(KolvexIpfsApp *app);
    void setErrorReport(const QString &report);

signals:
    // What the window and the host's desktop pieces follow.
    void appChanged(kolvex::KolvexIpfsApp *app);
    void errorReportChanged(const QString &report);

private:
    QPointer<KolvexIpfsApp> m_app;
    QString m_errorReport;
};

// Builds the services and hands `startup` either the app root or the failure report.
QCoro::Task<> startAppRoot(AppStartup *startup, ServiceOptions options = {});

}  // namespace kolvex
