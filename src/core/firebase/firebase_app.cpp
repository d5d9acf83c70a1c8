/*
 * Keeps one app per name in a process-wide map that owns the objects and hands out plain pointers
 * to them. A pointer stays valid until the map is cleared or destroyed, so callers must not delete
 * it.
 */
#include "firebase/firebase_app.h"

#include <map>

namespace kolvex {
namespace {
std::map<QString, std::unique_ptr<FirebaseApp>> &registry()
{
    static std::map<QString, std::unique_ptr<FirebaseApp>> apps;
    return apps;
}
}  // namespace

FirebaseApp *FirebaseApp::initializeApp(const FirebaseOptions &options, const std::optional<QString> &name)
{
    const QString key = name.value_or(kDefaultName);
    auto &apps = registry();
    if (auto it = apps.find(key); it != apps.end()) {
        if (it->second->options() == options)
            return it->second.get();
        throw FirebaseException(QStringLiteral("duplicate-app"),
                                QStringLiteral("A Firebase App named \"%1\" already exists with different options")
                                    .arg(key));
    }
    // The constructor is private, so std::make_unique cannot call it; the map takes ownership on
    // the next line, under a key just found to be free.
    auto *app = new FirebaseApp(key, options);
    apps.emplace(key, std::unique_ptr<FirebaseApp>(app));
    return app;
}

FirebaseApp *FirebaseApp::app(const std::optional<QString> &name)
{
    const QString key = name.value_or(kDefaultName);
    auto &apps = registry();
    auto it = apps.find(key);
    if (it == apps.end())
        throw FirebaseException(QStringLiteral("no-app"),
                                QStringLiteral("No Firebase App \"%1\" has been created").arg(key));
    return it->second.get();
}

bool FirebaseApp::exists(const std::optional<QString> &name)
{
    return registry().count(name.value_or(kDefaultName)) > 0;
}

void FirebaseApp::resetAllForTesting()
{
    // Destroys the apps, so pointers obtained earlier dangle afterwards.
    registry().clear();
}

}  // namespace kolvex
