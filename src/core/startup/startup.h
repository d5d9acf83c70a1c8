#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "config/project_registry.h"
#include "firebase/firebase_app.h"
#include "ipfs/kubo_service.h"

namespace kolvex {

class AuthService;
class AuthTokenStore;
class ReplicationController;
class CollectionService;
class Database;
class KolvexApiService;
class KuboService;
class PinService;

// Everything start-up builds once for the whole run and hands to the app root.
struct AppServices {
    AppServices();
    ~AppServices();
    AppServices(AppServices &&) noexcept;
    AppServices &operator=(AppServices &&) noexcept;

    Database *database = nullptr;
    std::unique_ptr<KolvexApiService> api;
    // One per registry project: the primary first, then the secondary projects in order.
    std::vector<std::unique_ptr<CollectionService>> collectionServices;
    std::unique_ptr<AuthService> authService;
    // Declared first, destroyed last: the pin service calls the daemon through its gateway.
    std::unique_ptr<KuboService> kuboService;
    std::unique_ptr<PinService> pinService;
    // Remote pinning services: their access tokens (the keychain) and the replication to them.
    std::unique_ptr<AuthTokenStore> serviceTokens;
    std::unique_ptr<ReplicationController> replication;
};

// Where the services reach their peers. The defaults are the deployment's; tests move them to
// loopback ports of their own.
struct ServiceOptions {
    // The daemon's ports; the pin pipeline talks to the same API address.
    KuboServiceOptions kubo;
    // Replaces the registry's platform API address when set.
    std::optional<QString> apiBaseUrl;
};

using InitializeAppFn = std::function<FirebaseApp *(const FirebaseOptions &, const std::optional<QString> &)>;

// The wiring: one Firebase app per registry project, strictly in order (primary as the default
// app; an existing app with the same name, "duplicate-app", is used as it is), then the database,
// then the services. Any other failure propagates and nothing after it runs.
QCoro::Task<AppServices> initServices(InitializeAppFn initializeApp = &FirebaseApp::initializeApp,
                                      ServiceOptions options = {});

// The registry row whose project id is the default Firebase app's; none when there is no
// default app or no row matches.
std::optional<FirebaseProject> resolveDefaultProject();

}  // namespace kolvex
