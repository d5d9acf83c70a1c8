#include "config/project_registry.h"

#include "config/deployment_settings.h"

#include <utility>

namespace kolvex {
namespace {

FirebaseProject makeProject(const char *id)
{
    const auto &settings = config::deploymentSettings();
    const QString projectId = QString::fromLatin1(id);
    return {projectId, settings.platformApiBaseUrl, settings.firebaseOptions.at(projectId)};
}

struct FandomRow {
    const char *projectId;
    const char *name;
    quint32 color;
};

constexpr FandomRow kFandoms[] = {
    {"kolvex-testing-7c41", "Kolvex", 0xFF14A6FF},
    {"plushkin-testing-5a80", "PlushClub", 0xFFF7941D},
    {"kolvex-prod-4b6e", "Kolvex", 0xFF14A6FF},
    {"rumblepup-prod-91c2", "Rumblepup", 0xFFC10230},
    {"whimsy-prod", "Whimsyfolk", 0xFF05C3DD},
    {"cavernpals-prod-d7a3", "Cavern Pals", 0xFFF42E86},
    {"glimmers-prod-2f58", "Glimmers", 0xFF6BE5E7},
    {"quickdraws-prod", "QuickDraws", 0xFF41E9D3},
    {"rampriders-prod-6e1d", "Rampriders", 0xFFD1222A},
    {"plushkin-prod-3c07", "PlushClub", 0xFFF7941D},
};

const FandomRow *findFandom(const QString &projectId)
{
    for (const auto &row : kFandoms) {
        if (projectId == QLatin1String(row.projectId))
            return &row;
    }
    return nullptr;
}

}  // namespace

const FirebaseProject &primaryProject()
{
    static const FirebaseProject project = makeProject("kolvex-prod-4b6e");
    return project;
}

const QList<FirebaseProject> &secondaryProjects()
{
    static const QList<FirebaseProject> projects = {
        makeProject("rumblepup-prod-91c2"), makeProject("whimsy-prod"),
        makeProject("cavernpals-prod-d7a3"), makeProject("glimmers-prod-2f58"),
        makeProject("quickdraws-prod"), makeProject("rampriders-prod-6e1d"),
        makeProject("plushkin-prod-3c07"),
    };
    return projects;
}

QList<FirebaseProject> allProjects()
{
    QList<FirebaseProject> all;
    all.reserve(1 + secondaryProjects().size());
    all.append(primaryProject());
    all.append(secondaryProjects());
    return all;
}

QString fandomName(const QString &projectId)
{
    const auto *row = findFandom(projectId);
    return row ? QString::fromUtf8(row->name) : projectId;
}

quint32 fandomColor(const QString &projectId)
{
    const auto *row = findFandom(projectId);
    return row ? row->color : kBrandColor;
}

}  // namespace kolvex
