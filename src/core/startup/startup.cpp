#include "startup/startup.h"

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

QCoro::Task<AppServices> initServices(InitializeAppFn initializeApp)
{
    initializeIgnoringDuplicate(initializeApp, primaryProject().options, std::nullopt);
    for (const auto &project : secondaryProjects())
        initializeIgnoringDuplicate(initializeApp, project.options, project.projectId);

    AppServices services;
    services.database = co_await openAppDatabase();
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
