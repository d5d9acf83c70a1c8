#include "dashboard/fandom_groups.h"

#include "pinning/asset_keys.h"

#include <algorithm>

namespace kolvex {

PinIndex::PinIndex(QList<Pin> pins) : m_pins(std::move(pins))
{
    m_byKey.reserve(m_pins.size());
    for (int i = 0; i < m_pins.size(); ++i) {
        const Pin &pin = m_pins.at(i);
        m_byOwner[pin.nftId].append(i);
        m_byKey.insert(pin.pinKey(), i);
    }
    for (auto &positions : m_byOwner) {
        std::stable_sort(positions.begin(), positions.end(),
                         [this](int a, int b) { return m_pins.at(a).assetUrl < m_pins.at(b).assetUrl; });
    }
}

const QList<int> &PinIndex::positionsOfOwner(const QString &ownerKey) const
{
    static const QList<int> none;
    const auto found = m_byOwner.constFind(ownerKey);
    return found == m_byOwner.cend() ? none : *found;
}

QList<Pin> PinIndex::pinsForRow(const QString &itemId, const QString &variantId) const
{
    const QList<int> &items = positionsOfOwner(itemOwnerKey(itemId));
    const QList<int> &variants = positionsOfOwner(variantOwnerKey(variantId));
    QList<Pin> rows;
    rows.reserve(items.size() + variants.size());
    // Both lists are sorted by assetUrl: merge them.
    qsizetype a = 0;
    qsizetype b = 0;
    while (a < items.size() || b < variants.size()) {
        if (b >= variants.size()
            || (a < items.size() && !(m_pins.at(variants.at(b)).assetUrl < m_pins.at(items.at(a)).assetUrl)))
            rows.append(m_pins.at(items.at(a++)));
        else
            rows.append(m_pins.at(variants.at(b++)));
    }
    return rows;
}

FandomCounts PinIndex::countsFor(const QList<OwnedPrint> &prints) const
{
    QSet<QString> items;
    QSet<QString> variants;
    for (const OwnedPrint &print : prints) {
        items.insert(print.itemId);
        variants.insert(print.variantId);
    }
    FandomCounts counts;
    auto add = [&](const QList<int> &positions) {
        for (int position : positions) {
            const PinStatus status = m_pins.at(position).status;
            ++counts.total;
            if (status == PinStatus::pinned)
                ++counts.pinned;
            else if (status == PinStatus::error)
                ++counts.errors;
        }
    };
    for (const QString &id : std::as_const(items))
        add(positionsOfOwner(itemOwnerKey(id)));
    for (const QString &id : std::as_const(variants))
        add(positionsOfOwner(variantOwnerKey(id)));
    return counts;
}

namespace {

// Adds the rows not yet counted: an item's own rows sit in each of its variant groups, and a
// variant's rows under every item that owns the variant, yet each is one asset.
void addDistinct(PinStats &stats, QSet<QString> &counted, const QList<Pin> &pins, const QSet<QString> &inFlightKeys)
{
    for (const Pin &pin : pins) {
        const QString key = pin.pinKey();
        if (counted.contains(key))
            continue;
        counted.insert(key);
        addPinToStats(stats, pin, inFlightKeys.contains(key) && pin.status == PinStatus::pending);
    }
}

}  // namespace

QList<FandomGroup> buildFandomGroups(const QList<QString> &projectIds,
                                     const QList<QList<SetDocument>> &setsPerProject,
                                     const QList<QList<OwnedPrint>> &printsPerProject, const PinIndex &index,
                                     const QSet<QString> &inFlightKeys,
                                     QHash<QString, QList<GroupLocation>> *locations)
{
    QList<FandomGroup> fandoms;
    for (int project = 0; project < projectIds.size(); ++project) {
        const QList<SetDocument> sets = setsPerProject.value(project);
        const QList<OwnedPrint> prints = printsPerProject.value(project);

        QList<const SetDocument *> sorted;
        sorted.reserve(sets.size());
        for (const SetDocument &set : sets)
            sorted.append(&set);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const SetDocument *a, const SetDocument *b) { return a->title < b->title; });

        // itemId -> owned variantIds
        QHash<QString, QSet<QString>> owned;
        for (const OwnedPrint &print : prints)
            owned[print.itemId].insert(print.variantId);

        FandomGroup fandom;
        fandom.projectId = projectIds.at(project);
        fandom.projectIndex = project;
        const int fandomPosition = int(fandoms.size());

        for (const SetDocument *set : std::as_const(sorted)) {
            // Variant positions of the set, so each item's owned variants are found without
            // walking every variant of the set for every item.
            QHash<QString, QList<int>> variantPositions;
            bool anyOwnedItem = false;
            for (const ItemDocument &item : set->items)
                anyOwnedItem = anyOwnedItem || owned.contains(item.itemId);
            if (!anyOwnedItem)
                continue;
            for (int v = 0; v < set->variants.size(); ++v)
                variantPositions[set->variants.at(v).variantId].append(v);

            SetGroup setGroup;
            setGroup.set = *set;
            QSet<QString> countedInSet;
            for (const ItemDocument &item : set->items) {
                const auto ownedVariants = owned.constFind(item.itemId);
                if (ownedVariants == owned.cend())
                    continue;
                QList<int> positions;
                for (const QString &variantId : *ownedVariants)
                    positions += variantPositions.value(variantId);
                if (positions.isEmpty())
                    continue;
                std::sort(positions.begin(), positions.end());

                ItemGroup itemGroup;
                itemGroup.item = item;
                QSet<QString> countedInItem;
                for (int v : std::as_const(positions)) {
                    VariantGroup variantGroup;
                    variantGroup.variant = set->variants.at(v);
                    variantGroup.pins = index.pinsForRow(item.itemId, variantGroup.variant.variantId);
                    variantGroup.stats = statsForPins(variantGroup.pins, inFlightKeys);
                    addDistinct(itemGroup.stats, countedInItem, variantGroup.pins, inFlightKeys);
                    addDistinct(setGroup.stats, countedInSet, variantGroup.pins, inFlightKeys);
                    itemGroup.variantGroups.append(std::move(variantGroup));
                }
                setGroup.itemGroups.append(std::move(itemGroup));
            }
            if (setGroup.itemGroups.isEmpty())
                continue;
            if (locations) {
                const int s = int(fandom.setGroups.size());
                for (int i = 0; i < setGroup.itemGroups.size(); ++i) {
                    const auto &variantGroups = setGroup.itemGroups.at(i).variantGroups;
                    for (int v = 0; v < variantGroups.size(); ++v) {
                        const auto &pins = variantGroups.at(v).pins;
                        for (int p = 0; p < pins.size(); ++p)
                            (*locations)[pins.at(p).pinKey()].append({fandomPosition, s, i, v, p});
                    }
                }
            }
            fandom.setGroups.append(std::move(setGroup));
        }
        if (!fandom.setGroups.isEmpty() || !prints.isEmpty())
            fandoms.append(std::move(fandom));
    }
    return fandoms;
}

namespace {

void appendDistinct(QList<Pin> &rows, QSet<QString> &seen, const ItemGroup &group)
{
    for (const VariantGroup &variant : group.variantGroups) {
        for (const Pin &pin : variant.pins) {
            const QString key = pin.pinKey();
            if (!seen.contains(key)) {
                seen.insert(key);
                rows.append(pin);
            }
        }
    }
}

}  // namespace

QList<Pin> distinctPins(const ItemGroup &group)
{
    QList<Pin> rows;
    QSet<QString> seen;
    appendDistinct(rows, seen, group);
    return rows;
}

QList<Pin> distinctPins(const SetGroup &group)
{
    QList<Pin> rows;
    QSet<QString> seen;
    for (const ItemGroup &item : group.itemGroups)
        appendDistinct(rows, seen, item);
    return rows;
}

bool setGroupMatchesSearch(const SetGroup &group, const QString &search)
{
    if (search.isEmpty())
        return true;
    const QString q = search.toLower();
    if (group.set.title.toLower().contains(q))
        return true;
    for (const ItemGroup &item : group.itemGroups) {
        if (item.item.title.toLower().contains(q))
            return true;
        for (const VariantGroup &variant : item.variantGroups) {
            if (variant.variant.title.toLower().contains(q))
                return true;
        }
    }
    return false;
}

QList<int> filteredSetGroups(const QList<SetGroup> &groups, const QString &search)
{
    QList<int> shown;
    for (int s = 0; s < groups.size(); ++s) {
        if (setGroupMatchesSearch(groups.at(s), search))
            shown.append(s);
    }
    return shown;
}

bool matchesSearch(const ItemGroup &group, const QString &search)
{
    if (search.isEmpty())
        return true;
    const QString q = search.toLower();
    if (group.item.title.toLower().contains(q))
        return true;
    for (const VariantGroup &variant : group.variantGroups) {
        if (variant.variant.title.toLower().contains(q))
            return true;
        for (const Pin &pin : variant.pins) {
            if (searchFileName(pin.assetUrl).toLower().contains(q))
                return true;
        }
    }
    return false;
}

QString itemSearchText(const SetGroup &group, const QString &search)
{
    if (!search.isEmpty() && group.set.title.toLower().contains(search.toLower()))
        return {};
    return search;
}

HeroFigures heroFigures(const QList<SetDocument> &sets, const QList<OwnedPrint> &prints, const FandomGroup *group,
                        const FandomCounts &counts)
{
    HeroFigures figures;
    figures.sets = int(sets.size());
    QSet<QString> owned;
    for (const OwnedPrint &print : prints)
        owned.insert(print.itemId);
    for (const SetDocument &set : sets) {
        for (const ItemDocument &item : set.items) {
            if (owned.contains(item.itemId))
                ++figures.items;
        }
    }
    if (group) {
        for (const SetGroup &set : group->setGroups) {
            for (const ItemGroup &item : set.itemGroups)
                figures.variants += int(item.variantGroups.size());
        }
    }
    figures.pinned = counts.pinned;
    figures.total = counts.total;
    return figures;
}

int distinctItemCount(const QList<OwnedPrint> &prints)
{
    QSet<QString> items;
    for (const OwnedPrint &print : prints)
        items.insert(print.itemId);
    return int(items.size());
}

}  // namespace kolvex
