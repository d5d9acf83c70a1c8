#include "startup/startup.h"

#include "network/network_settings.h"

#include "account/auth_service.h"
#include "account/kolvex_api_service.h"
#include "collection/collection_service.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/auth/keychain_token_store.h"
#include "firebase/firestore/firestore.h"
#include "ipfs/kubo_service.h"

#include <QPointer>
#include "pinning/pin_service.h"
#include "replication/replication_controller.h"
#include "store/database.h"

namespace kolvex {
namespace {
void initializeIgnoringDuplicate(const InitializeAppFn &initializeApp, const FirebaseOptions &options,
                                 const std::optional<QString> &name)
{
    try {
        initializeApp(options, name);
    } catch (const FirebaseException &e) {
        if (e.code() != QLatin1String("duplicate-app"))
            throw;
    }
}
}  // namespace

AppServices::AppServices() = default;
AppServices::~AppServices() = default;
AppServices::AppServices(AppServices &&) noexcept = default;
AppServices &AppServices::operator=(AppServices &&) noexcept = default;

QCoro::Task<AppServices> initServices(InitializeAppFn initializeApp, ServiceOptions options)
{
    initializeIgnoringDuplicate(initializeApp, primaryProject().options, std::nullopt);
    for (const auto &project : secondaryProjects())
        initializeIgnoringDuplicate(initializeApp, project.options, project.projectId);

    AppServices services;
    services.database = co_await openAppDatabase();

    const auto defaultProject = resolveDefaultProject();
    if (defaultProject) {
        services.api = std::make_unique<KolvexApiService>(defaultProject->projectId,
                                                          options.apiBaseUrl.value_or(defaultProject->apiBaseUrl));
    } else {
        services.api = std::make_unique<KolvexApiService>(std::nullopt, options.apiBaseUrl);
    }

    FirebaseApp *defaultApp = FirebaseApp::app();
    FirebaseAuth *auth = FirebaseAuth::instanceFor(defaultApp);
    // Only the primary project has a signed-in user; its queries carry that user's ID token.
    Firestore *primaryFirestore = Firestore::instanceFor(defaultApp);
    primaryFirestore->setIdTokenProvider(auth->idTokenProvider());
    services.collectionServices.push_back(
        std::make_unique<CollectionService>(primaryProject().projectId, primaryFirestore));
    for (const auto &project : secondaryProjects()) {
        services.collectionServices.push_back(std::make_unique<CollectionService>(
            project.projectId, Firestore::instanceFor(FirebaseApp::app(project.projectId))));
    }

    services.authService = std::make_unique<AuthService>(auth, services.api.get());
    services.kuboService = std::make_unique<KuboService>(std::move(options.kubo));
    // One gateway to the daemon: a refused connection during a pin is the daemon gone, and the
    // panel shows it at once.
    services.pinService = std::make_unique<PinService>(*services.database, services.kuboService->node());
    // Preferences → Network fetch, read at each pin.
    services.pinService->networkFetchSource = [] {
        const NetworkFetchSettings settings = NetworkSettings().networkFetch();
        return NetworkFetch{settings.enabled, settings.timeLimit};
    };
    services.serviceTokens = std::make_unique<KeychainTokenStore>();
    services.replication = std::make_unique<ReplicationController>(*services.database, *services.serviceTokens);
    co_await services.replication->load();
    co_return services;
}

std::optional<FirebaseProject> resolveDefaultProject()
{
    try {
        const QString projectId = FirebaseApp::app()->options().projectId;
        for (const auto &project : allProjects()) {
            if (project.options.projectId == projectId)
                return project;
        }
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace kolvex
