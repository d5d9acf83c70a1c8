/*
 * Copies the deployment URLs and version text at construction, which keeps the CONSTANT properties
 * fixed for the object's life.
 */
#include "kolvex_config.h"

#include "config/app_version.h"
#include "config/deployment_settings.h"

namespace kolvex::ui {

KolvexConfig::KolvexConfig(QObject *parent)
    : QObject(parent)
    , m_privacyUrl(config::deploymentSettings().privacyUrl)
    , m_webAppUrl(config::deploymentSettings().webAppUrl)
    , m_appVersion(kolvex::appVersion())
{
}

}  // namespace kolvex::ui
