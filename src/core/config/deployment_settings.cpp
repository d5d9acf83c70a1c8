#include "config/deployment_settings.h"

#include <nlohmann/json.hpp>

namespace kolvex::config {
namespace detail {
extern const char *const kDeploymentJson;
}

namespace {
QString text(const nlohmann::json &object, const char *key)
{
    return QString::fromStdString(object.at(key).get<std::string>());
}

DeploymentSettings parse()
{
    // The file was validated at configure time; a failure here is a build defect.
    const auto doc = nlohmann::json::parse(detail::kDeploymentJson);
    DeploymentSettings s;
    s.platformApiBaseUrl = text(doc, "platformApiBaseUrl");
    s.webAppUrl = text(doc, "webAppUrl");
    s.privacyUrl = text(doc, "privacyUrl");
    const auto &g = doc.at("googleOAuth");
    s.googleOAuth = {text(g, "clientId"), text(g, "clientSecret"),
                     text(g, "authorizationEndpoint"), text(g, "tokenEndpoint")};
    for (const auto &[id, o] : doc.at("firebaseOptions").items()) {
        FirebaseOptions options;
        options.apiKey = text(o, "apiKey");
        options.appId = text(o, "appId");
        options.messagingSenderId = text(o, "messagingSenderId");
        options.projectId = text(o, "projectId");
        options.storageBucket = text(o, "storageBucket");
        options.iosBundleId = text(o, "iosBundleId");
        s.firebaseOptions.emplace(QString::fromStdString(id), options);
    }
    return s;
}
}  // namespace

const DeploymentSettings &deploymentSettings()
{
    static const DeploymentSettings settings = parse();
    return settings;
}

}  // namespace kolvex::config
