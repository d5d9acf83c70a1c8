/*
 * Stores the hero strip's values and tells bindings about them: each setter writes all its fields
 * before emitting the one signal the properties share, so a slot that rereads them sees them
 * together. Updating both the fandom and the figures can emit twice.
 */
#include "dashboard/dashboard_hero.h"

namespace kolvex {

namespace {

bool sameFigures(const HeroFigures &a, const HeroFigures &b)
{
    return a.sets == b.sets && a.items == b.items && a.variants == b.variants && a.pinned == b.pinned
           && a.total == b.total;
}

}  // namespace

DashboardHero::DashboardHero(QObject *parent) : QObject(parent) {}

void DashboardHero::setFandom(const QString &name, const QColor &accent, const QString &projectId)
{
    if (name == m_fandomName && accent == m_accentColor && projectId == m_projectId)
        return;
    m_fandomName = name;
    m_accentColor = accent;
    m_projectId = projectId;
    emit changed();
}

void DashboardHero::setFigures(const HeroFigures &figures, int errors)
{
    if (sameFigures(figures, m_figures) && errors == m_errors)
        return;
    m_figures = figures;
    m_errors = errors;
    emit changed();
}

}  // namespace kolvex
