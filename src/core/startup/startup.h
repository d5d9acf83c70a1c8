#pragma once

#include <QCoroTask>

#include <functional>
#include <optional>

#include "config/project_registry.h"
#include "firebase/firebase_app.h"

namespace kolvex {

class Database;

// Everything start-up builds once for the whole run and hands to the app root.
struct AppServices {
    Database *database = nullptr;
};

using InitializeAppFn = std::function<FirebaseApp *(const FirebaseOptions &, const std::optional<QString> &)>;

// The wiring: one Firebase app per registry project, strictly in order (primary as the default
// app; an existing app with the same name, "duplicate-app", is used as it is), then the database.
// Any other failure propagates and nothing after it runs.
QCoro::Task<AppServices> initServices(InitializeAppFn initializeApp = &FirebaseApp::initializeApp);

// The registry row whose project id is the default Firebase app's; none when there is no
// default app or no row matches.
std::optional<FirebaseProject> resolveDefaultProject();

}  // namespace kolvex
