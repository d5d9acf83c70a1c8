#include "dashboard/fandom_groups.h"

#include "pinning/asset_keys.h"

#include <algorithm>

namespace kolvex {

namespace {

// The value of key, inserting value first when the key is new; added tells which happened.
int &findOrInsert(IdTable &hash, IdView key, int value, bool &added)
{
    auto found = hash.find(key);
    added = found == hash.end();
    if (added)
        found = hash.insert(key, value);
    return found.value();
}

}  // namespace

void GroupLocations::assign(int rowCount, const std::vector<std::pair<int, GroupLocation>> &places)
{
    // Counting sort by row position: places of one row keep the order they were given in.
    m_start.assign(size_t(rowCount) + 1, 0);
    for (const auto &[position, at] : places)
        ++m_start[size_t(position) + 1];
    for (size_t r = 1; r < m_start.size(); ++r)
        m_start[r] += m_start[r - 1];
    m_places.resize(places.size());
    std::vector<int> next(m_start.begin(), m_start.end() - 1);
    for (const auto &[position, at] : places)
        m_places[size_t(next[size_t(position)]++)] = at;
}

void GroupLocations::clear()
{
    m_start.clear();
    m_places.clear();
}

std::span<const GroupLocation> GroupLocations::at(int position) const
{
    if (position < 0 || size_t(position) + 1 >= m_start.size())
        return {};
    return std::span<const GroupLocation>(m_places).subspan(size_t(m_start[size_t(position)]),
                                                            size_t(m_start[size_t(position) + 1] - m_start[size_t(position)]));
}

QList<GroupLocation> GroupLocations::of(int position) const
{
    const auto places = at(position);
    return QList<GroupLocation>(places.begin(), places.end());
}

PinIndex::PinIndex(QList<Pin> pins) : m_pins(std::move(pins))
{
    buildTables();
}

IdTable &PinIndex::tableOf(QStringView &nftId)
{
    return const_cast<IdTable &>(std::as_const(*this).tableOf(nftId));
}

const IdTable &PinIndex::tableOf(QStringView &nftId) const
{
    if (nftId.startsWith(kItemKeyPrefix)) {
        nftId = nftId.mid(kItemKeyPrefix.size());
        return m_itemOwners;
    }
    if (nftId.startsWith(kVariantKeyPrefix)) {
        nftId = nftId.mid(kVariantKeyPrefix.size());
        return m_variantOwners;
    }
    return m_otherOwners;
}

int PinIndex::ownerOf(QStringView nftId) const
{
    const IdTable &table = tableOf(nftId);
    return table.value(nftId, -1);
}

void PinIndex::buildTables()
{
    const int n = int(m_pins.size());
    m_ownerOfRow.resize(size_t(n));
    m_variantOwners.reserve(n / 4);
    std::vector<int> counts;
    // Rows usually come grouped by owner: a row with the previous row's nftId skips the lookup.
    QStringView previous;
    int previousOwner = -1;
    for (int i = 0; i < n; ++i) {
        const QString &nftId = m_pins.at(i).nftId;
        int owner = previousOwner;
        if (previousOwner < 0 || QStringView(nftId) != previous) {
            bool added = false;
            QStringView id = nftId;
            IdTable &table = tableOf(id);
            owner = findOrInsert(table, id, int(counts.size()), added);
            if (added)
                counts.push_back(0);
            previous = nftId;
            previousOwner = owner;
        }
        m_ownerOfRow[size_t(i)] = owner;
        ++counts[size_t(owner)];
    }
    m_ownerStart.assign(counts.size() + 1, 0);
    for (size_t o = 0; o < counts.size(); ++o)
        m_ownerStart[o + 1] = m_ownerStart[o] + counts[o];
    m_ownerRows.resize(size_t(n));
    std::vector<int> next(m_ownerStart.begin(), m_ownerStart.end() - 1);
    for (int i = 0; i < n; ++i)
        m_ownerRows[size_t(next[size_t(m_ownerOfRow[size_t(i)])]++)] = i;
    const auto byUrl = [this](int a, int b) { return m_pins.at(a).assetUrl < m_pins.at(b).assetUrl; };
    for (size_t o = 0; o < counts.size(); ++o) {
        const auto first = m_ownerRows.begin() + m_ownerStart[o];
        const auto last = m_ownerRows.begin() + m_ownerStart[o + 1];
        if (!std::is_sorted(first, last, byUrl))
            std::stable_sort(first, last, byUrl);
    }
}

std::span<const int> PinIndex::rowsOf(int owner) const
{
    if (owner < 0 || owner >= ownerCount())
        return {};
    return std::span<const int>(m_ownerRows)
        .subspan(size_t(m_ownerStart[size_t(owner)]), size_t(m_ownerStart[size_t(owner) + 1] - m_ownerStart[size_t(owner)]));
}

int PinIndex::positionOf(QStringView nftId, QStringView assetUrl) const
{
    const auto rows = rowsOf(ownerOf(nftId));
    const auto found = std::lower_bound(rows.begin(), rows.end(), assetUrl,
                                        [this](int row, QStringView url) { return QStringView(m_pins.at(row).assetUrl) < url; });
    return found != rows.end() && m_pins.at(*found).assetUrl == assetUrl ? *found : -1;
}

int PinIndex::positionOf(const QString &pinKey) const
{
    // The nftId ends at one of the key's '|'; an owner id tells which.
    for (qsizetype bar = pinKey.indexOf(u'|'); bar >= 0; bar = pinKey.indexOf(u'|', bar + 1)) {
        const int position = positionOf(QStringView(pinKey).left(bar), QStringView(pinKey).mid(bar + 1));
        if (position >= 0)
            return position;
    }
    return -1;
}

void PinIndex::replace(int position, const Pin &pin)
{
    // The tables view the old row's key strings: keep them (the new row's are equal).
    Pin &row = m_pins[position];
    const QString nftId = row.nftId;
    const QString assetUrl = row.assetUrl;
    row = pin;
    row.nftId = nftId;
    row.assetUrl = assetUrl;
}

void PinIndex::mergeRows(int itemOwner, int variantOwner, std::vector<int> &out) const
{
    const auto items = rowsOf(itemOwner);
    const auto variants = rowsOf(variantOwner);
    // Both lists are sorted by assetUrl: merge them.
    size_t a = 0;
    size_t b = 0;
    while (a < items.size() || b < variants.size()) {
        if (b >= variants.size()
            || (a < items.size() && !(m_pins.at(variants[b]).assetUrl < m_pins.at(items[a]).assetUrl)))
            out.push_back(items[a++]);
        else
            out.push_back(variants[b++]);
    }
}

QList<Pin> PinIndex::pinsForRow(const QString &itemId, const QString &variantId) const
{
    std::vector<int> positions;
    mergeRows(itemOwner(itemId), variantOwner(variantId), positions);
    QList<Pin> rows;
    rows.reserve(qsizetype(positions.size()));
    for (int position : positions)
        rows.append(m_pins.at(position));
    return rows;
}

FandomCounts PinIndex::countsFor(const QList<OwnedPrint> &prints, const QList<SetDocument> &sets,
                                 std::vector<bool> *owned) const
{
    std::vector<bool> counted(size_t(ownerCount()), false);
    FandomCounts counts;
    auto add = [&](int owner) {
        if (owner < 0 || counted[size_t(owner)])
            return;
        counted[size_t(owner)] = true;
        for (int position : rowsOf(owner)) {
            const PinStatus status = m_pins.at(position).status;
            ++counts.total;
            if (status == PinStatus::pinned)
                ++counts.pinned;
            else if (status == PinStatus::error)
                ++counts.errors;
        }
    };
    QSet<QStringView> ownedItems;
    ownedItems.reserve(prints.size());
    for (const OwnedPrint &print : prints) {
        ownedItems.insert(print.itemId);
        add(itemOwner(print.itemId));
        add(variantOwner(print.variantId));
    }
    // Pin All also works on the cover and every variant of each set with an owned item: counted
    // too, so the figures never read complete while such a row waits.
    for (const SetDocument &set : sets) {
        if (std::none_of(set.items.cbegin(), set.items.cend(),
                         [&](const ItemDocument &item) { return ownedItems.contains(item.itemId); }))
            continue;
        add(ownerOf(setOwnerKey(set.id)));
        for (const VariantDocument &variant : set.variants)
            add(variantOwner(variant.variantId));
    }
    if (owned)
        *owned = std::move(counted);
    return counts;
}

namespace {

// Owned variants of each item as chains over the prints (no list per item): head of itemId, and
// the next print of the same item.
struct OwnedChains {
    IdTable head;
    std::vector<int> next;

    explicit OwnedChains(const QList<OwnedPrint> &prints) : next(size_t(prints.size()), -1)
    {
        head.reserve(prints.size());
        for (int p = 0; p < int(prints.size()); ++p) {
            bool added = false;
            int &first = findOrInsert(head, QStringView(prints.at(p).itemId), p, added);
            if (!added) {
                next[size_t(p)] = first;
                first = p;
            }
        }
    }
};

}  // namespace

QList<FandomGroup> buildFandomGroups(const QList<QString> &projectIds,
                                     const QList<QList<SetDocument>> &setsPerProject,
                                     const QList<QList<OwnedPrint>> &printsPerProject, const PinIndex &index,
                                     const QSet<QString> &inFlightKeys, GroupLocations *locations)
{
    const QList<Pin> &pins = index.pins();
    const size_t rowCount = size_t(pins.size());
    // Per row: in flight, and the last item and set group that counted it (each counts a row once).
    std::vector<bool> inFlight(rowCount, false);
    for (const QString &key : inFlightKeys) {
        const int position = index.positionOf(key);
        if (position >= 0)
            inFlight[size_t(position)] = true;
    }
    std::vector<int> countedInItem(rowCount, -1);
    std::vector<int> countedInSet(rowCount, -1);
    int itemSerial = 0;
    int setSerial = 0;
    std::vector<std::pair<int, GroupLocation>> places;
    if (locations)
        places.reserve(rowCount);
    std::vector<int> rows;
    std::vector<int> positions;
    std::vector<int> firstPrints;
    IdTable variantHead;  // variantId -> first position in the set
    std::vector<int> variantNext;         // next position of the same variantId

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

        const OwnedChains owned(prints);

        FandomGroup fandom;
        fandom.projectId = projectIds.at(project);
        fandom.projectIndex = project;
        const int fandomPosition = int(fandoms.size());

        for (const SetDocument *set : std::as_const(sorted)) {
            // First print of each item of the set, -1 when not owned.
            firstPrints.clear();
            bool anyOwnedItem = false;
            for (const ItemDocument &item : set->items) {
                firstPrints.push_back(owned.head.value(QStringView(item.itemId), -1));
                anyOwnedItem = anyOwnedItem || firstPrints.back() >= 0;
            }
            if (!anyOwnedItem)
                continue;
            // Variant positions of the set, so each item's owned variants are found without
            // walking every variant of the set for every item.
            variantHead.clear();
            variantNext.assign(size_t(set->variants.size()), -1);
            for (int v = int(set->variants.size()) - 1; v >= 0; --v) {
                bool added = false;
                int &first = findOrInsert(variantHead, QStringView(set->variants.at(v).variantId), v, added);
                if (!added) {
                    variantNext[size_t(v)] = first;
                    first = v;
                }
            }

            SetGroup setGroup;
            setGroup.set = *set;
            const int setId = setSerial++;
            const int s = int(fandom.setGroups.size());
            for (qsizetype itemPosition = 0; itemPosition < set->items.size(); ++itemPosition) {
                const ItemDocument &item = set->items.at(itemPosition);
                const int firstPrint = firstPrints[size_t(itemPosition)];
                if (firstPrint < 0)
                    continue;
                positions.clear();
                for (int p = firstPrint; p >= 0; p = owned.next[size_t(p)]) {
                    for (int v = variantHead.value(QStringView(prints.at(p).variantId), -1); v >= 0;
                         v = variantNext[size_t(v)])
                        positions.push_back(v);
                }
                if (positions.empty())
                    continue;
                // A print listed twice names the same variant positions twice.
                std::sort(positions.begin(), positions.end());
                positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

                ItemGroup itemGroup;
                itemGroup.item = item;
                itemGroup.variantGroups.reserve(qsizetype(positions.size()));
                const int itemId = itemSerial++;
                const int itemOwner = index.itemOwner(item.itemId);
                const int i = int(setGroup.itemGroups.size());
                for (int v : std::as_const(positions)) {
                    VariantGroup variantGroup;
                    variantGroup.variant = set->variants.at(v);
                    rows.clear();
                    index.mergeRows(itemOwner, index.variantOwner(variantGroup.variant.variantId), rows);
                    variantGroup.rows.reserve(qsizetype(rows.size()));
                    const int variantPosition = int(itemGroup.variantGroups.size());
                    for (size_t k = 0; k < rows.size(); ++k) {
                        const int row = rows[k];
                        const Pin &pin = pins.at(row);
                        const bool rowInFlight = inFlight[size_t(row)] && pin.status == PinStatus::pending;
                        variantGroup.rows.append(row);
                        addPinToStats(variantGroup.stats, pin, rowInFlight);
                        if (countedInItem[size_t(row)] != itemId) {
                            countedInItem[size_t(row)] = itemId;
                            addPinToStats(itemGroup.stats, pin, rowInFlight);
                        }
                        if (countedInSet[size_t(row)] != setId) {
                            countedInSet[size_t(row)] = setId;
                            addPinToStats(setGroup.stats, pin, rowInFlight);
                        }
                        if (locations)
                            places.emplace_back(row, GroupLocation{fandomPosition, s, i, variantPosition, int(k)});
                    }
                    itemGroup.variantGroups.append(std::move(variantGroup));
                }
                setGroup.itemGroups.append(std::move(itemGroup));
            }
            if (setGroup.itemGroups.isEmpty())
                continue;
            fandom.setGroups.append(std::move(setGroup));
        }
        if (!fandom.setGroups.isEmpty() || !prints.isEmpty())
            fandoms.append(std::move(fandom));
    }
    if (locations)
        locations->assign(int(rowCount), places);
    return fandoms;
}

namespace {

void appendDistinct(QList<Pin> &out, QSet<int> &seen, const ItemGroup &group, const QList<Pin> &pins)
{
    for (const VariantGroup &variant : group.variantGroups) {
        for (int row : variant.rows) {
            if (row < pins.size() && !seen.contains(row)) {
                seen.insert(row);
                out.append(pins.at(row));
            }
        }
    }
}

}  // namespace

QList<Pin> pinsOf(const VariantGroup &group, const QList<Pin> &pins)
{
    QList<Pin> out;
    out.reserve(group.rows.size());
    for (int row : group.rows) {
        if (row < pins.size())
            out.append(pins.at(row));
    }
    return out;
}

QList<Pin> distinctPins(const ItemGroup &group, const QList<Pin> &pins)
{
    QList<Pin> out;
    QSet<int> seen;
    appendDistinct(out, seen, group, pins);
    return out;
}

QList<Pin> distinctPins(const SetGroup &group, const QList<Pin> &pins)
{
    QList<Pin> out;
    QSet<int> seen;
    for (const ItemGroup &item : group.itemGroups)
        appendDistinct(out, seen, item, pins);
    return out;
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

bool matchesSearch(const ItemGroup &group, const QString &search, const QList<Pin> &pins)
{
    if (search.isEmpty())
        return true;
    const QString q = search.toLower();
    if (group.item.title.toLower().contains(q))
        return true;
    for (const VariantGroup &variant : group.variantGroups) {
        if (variant.variant.title.toLower().contains(q))
            return true;
        for (int row : variant.rows) {
            if (row < pins.size() && searchFileName(pins.at(row).assetUrl).toLower().contains(q))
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
