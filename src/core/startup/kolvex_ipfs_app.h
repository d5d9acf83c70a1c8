#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "startup/startup.h"

namespace kolvex {

class AuthService;
class KuboService;
class DashboardController;
class LoginController;

// The root of the user interface: owns the services for the rest of the run, chooses between the
// login screen and the dashboard from the authentication state, and ties the local daemon to the
// application's life (started when first shown, stopped when the application quits).
class KolvexIpfsApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(QObject *authService READ authServiceObject CONSTANT)
    Q_PROPERTY(QObject *kuboService READ kuboServiceObject CONSTANT)
    Q_PROPERTY(QObject *loginController READ loginControllerObject NOTIFY screenChanged)
    Q_PROPERTY(QObject *dashboard READ dashboardObject NOTIFY screenChanged)
    Q_PROPERTY(QString userLabel READ userLabel NOTIFY userLabelChanged)
    // The app's recent log lines (a LogBook), for the log view.
    Q_PROPERTY(QObject *appLog READ appLogObject CONSTANT)

public:
    explicit KolvexIpfsApp(AppServices services, QObject *parent = nullptr);
    ~KolvexIpfsApp() override;

    // "waiting" before the first authentication value, then "login" or "dashboard".
    QString screen() const { return m_screen; }
    QString userLabel() const;

    AppServices &services() { return m_services; }
    QObject *authServiceObject() const;
    QObject *kuboServiceObject() const;
    QObject *loginControllerObject() const;
    QObject *dashboardObject() const;
    QObject *appLogObject() const;

public slots:
    // The root is on screen: start the daemon without waiting for it.
    void shown();
    void signOut();

signals:
    void screenChanged();
    void userLabelChanged();

private:
    void route();

    AppServices m_services;
    QString m_screen = QStringLiteral("waiting");
    std::unique_ptr<LoginController> m_loginController;
    std::unique_ptr<DashboardController> m_dashboard;
    bool m_shown = false;
};

// Builds the services and hands the window (the host's main window) either the app root, as its
// "app" property, or the failure report of start-up, as its "errorReport" property.
QCoro::Task<> startAppRoot(QObject *window, ServiceOptions options = {});

}  // namespace kolvex
