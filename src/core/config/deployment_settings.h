#pragma once

#include <QString>

#include <map>

#include "firebase/firebase_options.h"

namespace kolvex::config {

struct GoogleOAuthSettings {
    QString clientId;
    QString clientSecret;  // an installed app's: required by the token endpoint, and not secret
    QString authorizationEndpoint;
    QString tokenEndpoint;
};

// The deployment profile compiled into this build (see config/deployment.default.json).
struct DeploymentSettings {
    QString platformApiBaseUrl;
    QString webAppUrl;
    QString privacyUrl;
    GoogleOAuthSettings googleOAuth;
    std::map<QString, FirebaseOptions> firebaseOptions;  // by project id
};

const DeploymentSettings &deploymentSettings();

}  // namespace kolvex::config
