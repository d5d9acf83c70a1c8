#include "startup/kolvex_ipfs_app.h"

#include <QCoreApplication>
#include <QMetaEnum>

#include "account/auth_service.h"
#include "collection/collection_service.h"
#include "dashboard/collection_feed.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/dashboard_hero.h"
#include "ipfs/kubo_service.h"
#include "replication/replica_assets.h"
#include "screens/auth_sign_in_actions.h"
#include "screens/login_controller.h"
#include "util/app_error.h"
#include "util/log_book.h"
#include "util/logging.h"

namespace kolvex {

KolvexIpfsApp::KolvexIpfsApp(AppServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_preferences(new PreferencesController(m_services.kuboService.get(), this))
{
    connect(m_services.authService.get(), &AuthService::authStateChanged, this, &KolvexIpfsApp::route);
    connect(m_services.authService.get(), &AuthService::accountLabelChanged, this, &KolvexIpfsApp::userLabelChanged);
    // Application exit: a daemon this app launched must not outlive it (an adopted one stays).
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_services.kuboService->shutdown(); });
    m_replicationFeed.setSingleShot(true);
    m_replicationFeed.setInterval(1000);
    connect(&m_replicationFeed, &QTimer::timeout, this, &KolvexIpfsApp::feedReplication);
    if (m_services.replication)
        connect(m_services.replication.get(), &ReplicationController::collectionNeeded, this,
                &KolvexIpfsApp::feedReplication);
    connect(m_services.kuboService.get(), &KuboService::becameReady, this, &KolvexIpfsApp::feedNodeAddresses);
    route();
}

void KolvexIpfsApp::feedReplication()
{
    if (m_dashboard && m_services.replication && m_services.replication->needsCollection())
        m_services.replication->setCollection(replicaAssetsOf(m_dashboard->fandomGroups(), m_dashboard->pins()));
}

void KolvexIpfsApp::feedNodeAddresses()
{
    if (!m_services.replication)
        return;
    [](QPointer<KolvexIpfsApp> self, NodeApi *node) -> QCoro::Task<> {
        try {
            const NodeIdentity identity = co_await node->id();
            if (self && self->m_services.replication)
                self->m_services.replication->setNodeAddresses(identity.addresses);
        } catch (const std::exception &) {
            // Without the addresses the services are asked without origins.
        }
    }(this, &m_services.kuboService->node());
}

KolvexIpfsApp::~KolvexIpfsApp()
{
    // It calls the daemon's service, which goes with m_services before the children do.
    delete m_preferences;
    m_loginController.reset();
    m_dashboard.reset();
    if (m_services.kuboService)
        m_services.kuboService->shutdown();
}

QString KolvexIpfsApp::userLabel() const
{
    return m_services.authService->accountLabel();
}

QString KolvexIpfsApp::screenName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<Screen>().valueToKey(int(m_screen))).toLower();
}

LogBook *KolvexIpfsApp::appLogBook() const { return &appLog(); }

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
    Screen next = Screen::Dashboard;
    if (!auth->authStateKnown())
        next = Screen::Waiting;
    else if (!auth->signedIn())
        next = Screen::Login;

    if (next == m_screen)
        return;
    m_screen = next;
    // Each screen is built afresh when it is shown: a sign-out returns to empty fields, and the
    // dashboard of a new sign-in subscribes with that user's id. The old controllers outlive the
    // change: the window drops the screen leaving later, and that screen draws them till then.
    std::unique_ptr<QObject> oldLogin = std::move(m_loginController);
    std::unique_ptr<QObject> oldDashboard = std::move(m_dashboard);
    if (next == Screen::Login) {
        m_loginController =
            std::make_unique<LoginController>(std::make_unique<AuthSignInActions>(*m_services.authService));
    } else if (next == Screen::Dashboard) {
        std::vector<std::unique_ptr<CollectionFeed>> feeds;
        for (const auto &service : m_services.collectionServices)
            feeds.push_back(std::make_unique<CollectionServiceFeed>(service.get()));
        DashboardOptions options;
        options.email = userLabel();
        options.kuboService = m_services.kuboService.get();
        m_dashboard = std::make_unique<DashboardController>(std::move(feeds), m_services.pinService.get(),
                                                            auth->uid(), options);
        connect(m_dashboard->hero(), &DashboardHero::changed, &m_replicationFeed, qOverload<>(&QTimer::start));
    }
    emit screenChanged();
    for (auto *old : {oldLogin.release(), oldDashboard.release()}) {
        if (old) {
            old->setParent(this);  // gone with the app should it end first
            old->deleteLater();
        }
    }
}

void AppStartup::setApp(KolvexIpfsApp *app)
{
    app->setParent(this);
    m_app = app;
    emit appChanged(app);
}

void AppStartup::setErrorReport(const QString &report)
{
    m_errorReport = report;
    emit errorReportChanged(report);
}

QCoro::Task<> startAppRoot(AppStartup *startup, ServiceOptions options)
{
    QPointer<AppStartup> target(startup);
    try {
        auto services = co_await initServices(&FirebaseApp::initializeApp, std::move(options));
        if (!target)
            co_return;  // the host went away during start-up
        target->setApp(new KolvexIpfsApp(std::move(services)));
    } catch (...) {
        qCInfo(lcApp).noquote() << QStringLiteral("failed: %1").arg(errorText(std::current_exception()));
        if (target)
            target->setErrorReport(failureReport(std::current_exception()));
    }
}

}  // namespace kolvex
