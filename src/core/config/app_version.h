#pragma once

#include <QString>

namespace kolvex {

// Sets appVersion once from the build's version and build number; a second call throws.
void initAppVersion();
// "v{version} (build {buildNumber})"; empty until initAppVersion ran.
QString appVersion();
QString formatAppVersion(const QString &version, const QString &buildNumber);

}  // namespace kolvex
