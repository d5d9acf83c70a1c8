#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include "dashboard/fandom_groups.h"

namespace kolvex {

// The hero strip's figures of the fandom shown: its name and accent, its sets, items and
// variants, and how many of its assets are pinned or failed. changed() fires only when one of
// them differs, so a pin of another fandom leaves the strip's bindings alone.
class DashboardHero : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString fandomName READ fandomName NOTIFY changed)
    // The project of the fandom shown (its remote figures are looked up by it).
    Q_PROPERTY(QString projectId READ projectId NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed)
    Q_PROPERTY(int setCount READ setCount NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(int variantCount READ variantCount NOTIFY changed)
    Q_PROPERTY(int pinned READ pinned NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int errors READ errors NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool complete READ complete NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)

public:
    explicit DashboardHero(QObject *parent = nullptr);

    QString fandomName() const { return m_fandomName; }
    QString projectId() const { return m_projectId; }
    QColor accentColor() const { return m_accentColor; }
    int setCount() const { return m_figures.sets; }
    int itemCount() const { return m_figures.items; }
    int variantCount() const { return m_figures.variants; }
    int pinned() const { return m_figures.pinned; }
    int total() const { return m_figures.total; }
    int errors() const { return m_errors; }
    double progress() const { return m_figures.progress(); }
    bool complete() const { return m_figures.complete(); }
    QString percentText() const { return m_figures.percentText(); }

    void setFandom(const QString &name, const QColor &accent, const QString &projectId = {});
    void setFigures(const HeroFigures &figures, int errors);

signals:
    void changed();

private:
    QString m_fandomName;
    QString m_projectId;
    QColor m_accentColor;
    HeroFigures m_figures;
    int m_errors = 0;
};

}  // namespace kolvex
