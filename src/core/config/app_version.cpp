#include "config/app_version.h"

#include "util/app_error.h"

namespace kolvex {
namespace {
QString &slot()
{
    static QString value;
    return value;
}
}  // namespace

QString formatAppVersion(const QString &version, const QString &buildNumber)
{
    return QStringLiteral("v%1 (build %2)").arg(version, buildNumber);
}

void initAppVersion()
{
    if (!slot().isEmpty())
        throw AppError("appVersion is already set");
    slot() = formatAppVersion(QStringLiteral(KOLVEX_VERSION), QStringLiteral(KOLVEX_BUILD_NUMBER));
}

QString appVersion()
{
    return slot();
}

}  // namespace kolvex
