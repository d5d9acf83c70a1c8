#include "startup/kolvex_ipfs_app.h"

#include <QCoreApplication>
#include <QVariant>

#include "account/auth_service.h"
#include "collection/collection_service.h"
#include "dashboard/collection_feed.h"
#include "dashboard/dashboard_controller.h"
#include "ipfs/kubo_service.h"
#include "screens/auth_sign_in_actions.h"
#include "screens/login_controller.h"
#include "util/app_error.h"
#include "util/log_book.h"
#include "util/logging.h"

namespace kolvex {

KolvexIpfsApp::KolvexIpfsApp(AppServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    connect(m_services.authService.get(), &AuthService::authStateChanged, this, &KolvexIpfsApp::route);
    connect(m_services.authService.get(), &AuthService::accountLabelChanged, this, &KolvexIpfsApp::userLabelChanged);
    // Application exit: a daemon this app launched must not outlive it (an adopted one stays).
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_services.kuboService->shutdown(); });
    route();
}

KolvexIpfsApp::~KolvexIpfsApp()
{
    m_loginController.reset();
    m_dashboard.reset();
    if (m_services.kuboService)
        m_services.kuboService->shutdown();
}

QString KolvexIpfsApp::userLabel() const
{
    return m_services.authService->accountLabel();
}

QObject *KolvexIpfsApp::authServiceObject() const { return m_services.authService.get(); }
QObject *KolvexIpfsApp::kuboServiceObject() const { return m_services.kuboService.get(); }
QObject *KolvexIpfsApp::loginControllerObject() const { return m_loginController.get(); }
QObject *KolvexIpfsApp::dashboardObject() const { return m_dashboard.get(); }
QObject *KolvexIpfsApp::appLogObject() const { return &appLog(); }

void KolvexIpfsApp::shown()
{
    if (m_shown)
        return;
    m_shown = true;
    m_services.kuboService->startDaemon();
}

void KolvexIpfsApp::signOut()
{
    auto *auth = m_services.authService.get();
    [](AuthService *auth) -> QCoro::Task<> {
        try {
            co_await auth->logout();
        } catch (...) {
            // The state stream still reports whatever the sign-out left; nothing to show here.
        }
    }(auth);
}

void KolvexIpfsApp::route()
{
    const auto *auth = m_services.authService.get();
    QString next;
    if (!auth->authStateKnown())
        next = QStringLiteral("waiting");
    else if (!auth->signedIn())
        next = QStringLiteral("login");
    else
        next = QStringLiteral("dashboard");

    if (next == m_screen)
        return;
    m_screen = next;
    // Each screen is built afresh when it is shown: a sign-out returns to empty fields, and the
    // dashboard of a new sign-in subscribes with that user's id.
    m_loginController.reset();
    m_dashboard.reset();
    if (next == QLatin1String("login")) {
        m_loginController =
            std::make_unique<LoginController>(std::make_unique<AuthSignInActions>(*m_services.authService));
    } else if (next == QLatin1String("dashboard")) {
        std::vector<std::unique_ptr<CollectionFeed>> feeds;
        for (const auto &service : m_services.collectionServices)
            feeds.push_back(std::make_unique<CollectionServiceFeed>(service.get()));
        DashboardOptions options;
        options.email = userLabel();
        options.kuboService = m_services.kuboService.get();
        m_dashboard = std::make_unique<DashboardController>(std::move(feeds), m_services.pinService.get(),
                                                            auth->uid(), options);
    }
    emit screenChanged();
}

QCoro::Task<> startAppRoot(QObject *window, ServiceOptions options)
{
    try {
        auto services = co_await initServices(&FirebaseApp::initializeApp, std::move(options));
        auto *root = new KolvexIpfsApp(std::move(services), window);
        window->setProperty("app", QVariant::fromValue<QObject *>(root));
    } catch (...) {
        qCInfo(lcApp).noquote() << QStringLiteral("failed: %1").arg(errorText(std::current_exception()));
        window->setProperty("errorReport", failureReport(std::current_exception()));
    }
}

}  // namespace kolvex
