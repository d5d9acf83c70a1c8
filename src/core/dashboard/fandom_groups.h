#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "dashboard/pin_stats.h"
#include "store/pin.h"

namespace kolvex {

// The tree's groups. Each carries the figures of its rows, kept current as rows change.
struct VariantGroup {
    QList<Pin> pins;
    VariantDocument variant;
    PinStats stats;
};

struct ItemGroup {
    ItemDocument item;
    QList<VariantGroup> variantGroups;
    PinStats stats;  // over the distinct rows of its variant groups
};

struct SetGroup {
    SetDocument set;
    QList<ItemGroup> itemGroups;
    PinStats stats;  // over the distinct rows of its items
};

// The distinct rows of an item group (its own rows sit in each variant group), by pin key order
// of first appearance.
QList<Pin> distinctPins(const ItemGroup &group);
// The distinct rows of a set group.
QList<Pin> distinctPins(const SetGroup &group);

struct FandomGroup {
    QString projectId;
    int projectIndex = -1;
    QList<SetGroup> setGroups;
};

struct FandomCounts {
    int errors = 0;
    int pinned = 0;
    int total = 0;

    bool operator==(const FandomCounts &) const = default;
};

// Where one row sits in the groups: fandom group, set group, item group, variant group, position.
struct GroupLocation {
    int fandom = 0;
    int set = 0;
    int item = 0;
    int variant = 0;
    int pin = 0;
};

// The pin rows indexed once: positions by owner key (each sorted by assetUrl) and by pin key.
class PinIndex {
public:
    PinIndex() = default;
    explicit PinIndex(QList<Pin> pins);

    const QList<Pin> &pins() const { return m_pins; }
    // Position of the row with this pin key, or -1.
    int positionOf(const QString &pinKey) const { return m_byKey.value(pinKey, -1); }
    const QList<int> &positionsOfOwner(const QString &ownerKey) const;

    // Rows of "item:" + itemId or "variant:" + variantId, by assetUrl.
    QList<Pin> pinsForRow(const QString &itemId, const QString &variantId) const;
    // Rows of the prints' items and variants; "set:" rows never count.
    FandomCounts countsFor(const QList<OwnedPrint> &prints) const;

    // Replaces the row at position (same nftId and assetUrl).
    void replace(int position, const Pin &pin) { m_pins[position] = pin; }

private:
    QList<Pin> m_pins;
    QHash<QString, QList<int>> m_byOwner;
    QHash<QString, int> m_byKey;
};

// Groups of every project (in order) that has a set group or a print. Sets are sorted by title
// (UTF-16 code units), items and variants keep document order. When locations is given, it gets
// every place of every row, by pin key.
QList<FandomGroup> buildFandomGroups(const QList<QString> &projectIds,
                                     const QList<QList<SetDocument>> &setsPerProject,
                                     const QList<QList<OwnedPrint>> &printsPerProject, const PinIndex &index,
                                     const QSet<QString> &inFlightKeys,
                                     QHash<QString, QList<GroupLocation>> *locations = nullptr);

// Search rules: the text is used as given (not trimmed) and compared lower-cased.
bool setGroupMatchesSearch(const SetGroup &group, const QString &search);
QList<int> filteredSetGroups(const QList<SetGroup> &groups, const QString &search);
bool matchesSearch(const ItemGroup &group, const QString &search);
// The search text the items of a set card get: empty when the set title matches.
QString itemSearchText(const SetGroup &group, const QString &search);

struct HeroFigures {
    int sets = 0;
    int items = 0;
    int variants = 0;
    int pinned = 0;
    int total = 0;

    bool complete() const { return total > 0 && pinned == total; }
    double progress() const { return total == 0 ? 0.0 : double(pinned) / double(total); }
    QString percentText() const { return percentReplicatedText(pinned, total); }
};

HeroFigures heroFigures(const QList<SetDocument> &sets, const QList<OwnedPrint> &prints, const FandomGroup *group,
                        const FandomCounts &counts);

// Distinct itemIds among the prints.
int distinctItemCount(const QList<OwnedPrint> &prints);

}  // namespace kolvex
