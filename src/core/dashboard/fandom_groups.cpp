/*
 * Joins pins, owned prints and set documents into a tree of fandom, set, item and variant groups,
 * and derives figures and searches from it. PinIndex numbers the owners of the pin rows and lists
 * each owner's rows by URL; SetGroupBuilder combines it with OwnedChains to fill the groups with
 * row positions instead of pin copies. Those positions belong to the pin list they were built
 * from, so functions that turn groups back into pins take that list too. OwnerShares keeps counts
 * that can be adjusted in steps, and GroupLocations maps a row back to its places in the tree.
 */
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
    // The reference lets a caller overwrite the stored value; the chain builders use that to move
    // a head to a newer position.
    return found.value();
}

}  // namespace

// Puts the sort off until at() needs it. Only the pointer to the groups is kept, so they must stay
// alive until then, and they are read as they are at that moment. A second call replaces the
// waiting request.
void GroupLocations::assignWhenAsked(int rowCount, const QList<FandomGroup> *groups)
{
    m_start.clear();
    m_places.clear();
    m_pendingGroups = groups;
    m_pendingRowCount = rowCount;
}

// Called from const readers, hence the const_cast. The request is cleared before the build, so
// later reads go straight to the finished tables.
void GroupLocations::buildIfAsked() const
{
    if (!m_pendingGroups)
        return;
    const QList<FandomGroup> *groups = m_pendingGroups;
    m_pendingGroups = nullptr;
    const_cast<GroupLocations *>(this)->assign(m_pendingRowCount, *groups);
}

void GroupLocations::assign(int rowCount, const QList<FandomGroup> &groups)
{
    // A direct build drops a waiting request, which would otherwise replace these tables at the
    // next at().
    m_pendingGroups = nullptr;
    // Counting sort by row position: places of one row keep the order of the groups.
    m_start.assign(size_t(rowCount) + 1, 0);
    const auto forEachPlace = [&](auto fn) {
        for (int f = 0; f < groups.size(); ++f) {
            const auto &sets = groups.at(f).setGroups;
            for (int s = 0; s < sets.size(); ++s) {
                const auto &items = sets.at(s).itemGroups;
                for (int i = 0; i < items.size(); ++i) {
                    const auto &variants = items.at(i).variantGroups;
                    for (int v = 0; v < variants.size(); ++v) {
                        const QList<int> &rows = variants.at(v).rows;
                        for (int k = 0; k < rows.size(); ++k)
                            fn(rows.at(k), GroupLocation{f, s, i, v, k});
                    }
                }
            }
        }
    };
    // Counts go one slot to the right so that the running sum turns them into start offsets. With
    // three rows and places for rows 0, 2 and 2, m_start becomes 0, 1, 0, 2 and then 0, 1, 1, 3:
    // row 2 has places 1 and 2, row 1 has none. Rows must lie below rowCount, because they index
    // m_start directly.
    forEachPlace([&](int row, const GroupLocation &) { ++m_start[size_t(row) + 1]; });
    for (size_t r = 1; r < m_start.size(); ++r)
        m_start[r] += m_start[r - 1];
    m_places.resize(size_t(m_start.back()));
    // The next free slot of each row. It is a copy, because m_start has to keep the starts for
    // at().
    std::vector<int> next(m_start.begin(), m_start.end() - 1);
    forEachPlace([&](int row, const GroupLocation &at) { m_places[size_t(next[size_t(row)]++)] = at; });
}

// A position out of range gives an empty span, and so does a table that was never assigned. The
// span points into m_places, so it must not be used after the next assignment.
std::span<const GroupLocation> GroupLocations::at(int position) const
{
    buildIfAsked();
    if (position < 0 || size_t(position) + 1 >= m_start.size())
        return {};
    return std::span<const GroupLocation>(m_places).subspan(size_t(m_start[size_t(position)]),
                                                            size_t(m_start[size_t(position) + 1] - m_start[size_t(position)]));
}

// Copies the places, so the result outlives a rebuild, unlike the span of at().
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

// Picks the table by the id's prefix and cuts that prefix off nftId in the caller's view, since
// the item and variant tables hold their keys without it. An id with neither prefix is looked up
// whole.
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

// An unknown id gives -1, which rowsOf() takes as no rows and OwnerShares::name() ignores.
int PinIndex::ownerOf(QStringView nftId) const
{
    const IdTable &table = tableOf(nftId);
    return table.value(nftId, -1);
}

// Owners are numbered by first appearance, and their rows are laid out one owner after the other.
// Rows with owners a, a, b, a get the numbers 0, 0, 1, 0; m_ownerStart becomes 0, 3, 4 and
// m_ownerRows 0, 1, 3, 2, before each owner's part is sorted by URL.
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
            // This has to come before the insertion below, because tableOf() shortens id to the
            // form the table stores.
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
        // Both the binary search in positionOf() and the merge in mergeRows() rely on this order.
        // The stable sort leaves rows with equal URLs in row order.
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
    // lower_bound stops at the first URL that is not smaller, which may be a different one, so
    // equality is checked. Of several rows with the same URL the lowest position is returned.
    return found != rows.end() && m_pins.at(*found).assetUrl == assetUrl ? *found : -1;
}

int PinIndex::positionOf(const QString &pinKey) const
{
    // The nftId ends at one of the key's '|'; an owner id tells which.
    for (qsizetype bar = pinKey.indexOf(u'|'); bar >= 0; bar = pinKey.indexOf(u'|', bar + 1)) {
        // For the key "a|b|c" this tries id "a" with URL "b|c", then id "a|b" with URL "c", and
        // takes the first pair that exists.
        const int position = positionOf(QStringView(pinKey).left(bar), QStringView(pinKey).mid(bar + 1));
        if (position >= 0)
            return position;
    }
    return -1;
}

// The position must be valid. As the row keeps its owner and its URL, the owner numbers and the
// sorted row lists stay right without a rebuild.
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

// Appends to out without clearing it, so a caller that reuses a buffer clears it first. An owner
// of -1 adds nothing, and on equal URLs the item's row comes before the variant's.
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

// Goes through mergeRows() as SetGroupBuilder::build() does, so the pins come in the same order as
// the rows of a variant group.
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

// Prints name their item and variant owners; each set with at least one owned item then names its
// own key and all its variants, owned or not. The same owner is often named by both, and
// OwnerShares still counts its rows once. When shares is given it receives the full state, so
// later changes can be applied to it instead of counting again.
FandomCounts PinIndex::countsFor(const QList<OwnedPrint> &prints, const QList<SetDocument> &sets,
                                 OwnerShares *shares) const
{
    OwnerShares all(ownerCount());
    for (const OwnedPrint &print : prints)
        all.namePrint(*this, print, 1);
    const OwnedChains owned(prints);
    all.setOwned.resize(size_t(sets.size()));
    for (qsizetype s = 0; s < sets.size(); ++s) {
        const SetDocument &set = sets.at(s);
        const bool ownsItem = std::any_of(set.items.cbegin(), set.items.cend(),
                                          [&](const ItemDocument &item) { return owned.owns(item.itemId); });
        all.setOwned[size_t(s)] = ownsItem;
        if (ownsItem)
            all.nameSet(*this, set, 1);
    }
    const FandomCounts counts = all.counts();
    if (shares)
        *shares = std::move(all);
    return counts;
}

// Keeps the number of times an owner is named and touches the counts only when that number leaves
// or reaches zero. Going from 1 to 2 and back to 1 changes nothing; going from 1 to 0 takes the
// owner's rows out again. sign is 1 or -1, and each removal must match an earlier naming.
void OwnerShares::name(const PinIndex &index, int owner, int sign)
{
    if (owner < 0)
        return;
    int &names = m_names[size_t(owner)];
    const bool wasNamed = names > 0;
    names += sign;
    if (wasNamed == (names > 0))
        return;
    for (int position : index.rowsOf(owner)) {
        const PinStatus status = index.pins().at(position).status;
        m_counts.total += sign;
        m_counts.pinned += sign * (status == PinStatus::pinned);
        m_counts.errors += sign * (status == PinStatus::error);
    }
}

void OwnerShares::namePrint(const PinIndex &index, const OwnedPrint &print, int sign)
{
    name(index, index.itemOwner(print.itemId), sign);
    name(index, index.variantOwner(print.variantId), sign);
}

void OwnerShares::nameSet(const PinIndex &index, const SetDocument &set, int sign)
{
    name(index, index.ownerOf(setOwnerKey(set.id)), sign);
    for (const VariantDocument &variant : set.variants)
        name(index, index.variantOwner(variant.variantId), sign);
}

// For a row whose owner is already named, as this is not looked up here. The total stays, since
// the row only changes status: from pending to pinned adds one to pinned, from pinned to error
// moves one across.
void OwnerShares::replaceRow(const Pin &was, const Pin &now)
{
    m_counts.pinned += (now.status == PinStatus::pinned) - (was.status == PinStatus::pinned);
    m_counts.errors += (now.status == PinStatus::error) - (was.status == PinStatus::error);
}

// Links the prints of one item through their positions, newest first. If prints 0 and 3 share an
// item, head gives 3, next[3] is 0 and next[0] is -1, which ends the chain. With only given,
// prints of items outside that table are left out. The positions are meaningful only together with
// this list of prints.
OwnedChains::OwnedChains(const QList<OwnedPrint> &prints, const IdTable *only) : next(size_t(prints.size()), -1)
{
    head.reserve(only ? only->size() : prints.size());
    for (int p = 0; p < int(prints.size()); ++p) {
        const QStringView itemId = prints.at(p).itemId;
        if (only && !only->contains(itemId))
            continue;
        bool added = false;
        int &first = findOrInsert(head, itemId, p, added);
        if (!added) {
            next[size_t(p)] = first;
            first = p;
        }
    }
}

// The document position decides between equal titles, so the order does not depend on how the sort
// treats ties.
bool setGroupBefore(const SetGroup &a, const SetGroup &b)
{
    if (a.set.title != b.set.title)
        return a.set.title < b.set.title;
    return a.documentPosition < b.documentPosition;
}

// The per-row arrays are sized for this index, so a builder serves one pin list. Keys that match
// no row are skipped, and -1 in the counted arrays means the row was not yet counted.
SetGroupBuilder::SetGroupBuilder(const PinIndex &index, const QSet<QString> &inFlightKeys)
    : m_index(index), m_inFlight(size_t(index.pins().size()), false),
      m_countedInItem(size_t(index.pins().size()), -1), m_countedInSet(size_t(index.pins().size()), -1)
{
    for (const QString &key : inFlightKeys) {
        const int position = index.positionOf(key);
        if (position >= 0)
            m_inFlight[size_t(position)] = true;
    }
}

// Returns false and leaves out untouched when no item of the set has an owned variant in it.
// prints must be the list owned was made from, because the chains hold positions in it.
bool SetGroupBuilder::build(const SetDocument &set, int documentPosition, const QList<OwnedPrint> &prints,
                            const OwnedChains &owned, SetGroup &out)
{
    // Last print of each item of the set, -1 when not owned.
    m_firstPrints.clear();
    bool anyOwnedItem = false;
    for (const ItemDocument &item : set.items) {
        m_firstPrints.push_back(owned.head.value(QStringView(item.itemId), -1));
        anyOwnedItem = anyOwnedItem || m_firstPrints.back() >= 0;
    }
    if (!anyOwnedItem)
        return false;
    // Variant positions of the set, so each item's owned variants are found without walking every
    // variant of the set for every item.
    m_variantHead.clear();
    m_variantNext.assign(size_t(set.variants.size()), -1);
    // Walking backwards makes each chain ascend: for an id at positions 1 and 4, 4 is stored
    // first, then 1 becomes the head and points to 4.
    for (int v = int(set.variants.size()) - 1; v >= 0; --v) {
        bool added = false;
        int &first = findOrInsert(m_variantHead, QStringView(set.variants.at(v).variantId), v, added);
        if (!added) {
            m_variantNext[size_t(v)] = first;
            first = v;
        }
    }

    const QList<Pin> &pins = m_index.pins();
    SetGroup setGroup;
    setGroup.set = set;
    setGroup.documentPosition = documentPosition;
    const int setId = m_setSerial++;
    for (qsizetype itemPosition = 0; itemPosition < set.items.size(); ++itemPosition) {
        const ItemDocument &item = set.items.at(itemPosition);
        const int firstPrint = m_firstPrints[size_t(itemPosition)];
        if (firstPrint < 0)
            continue;
        m_positions.clear();
        for (int p = firstPrint; p >= 0; p = owned.next[size_t(p)]) {
            for (int v = m_variantHead.value(QStringView(prints.at(p).variantId), -1); v >= 0; v = m_variantNext[size_t(v)])
                m_positions.push_back(v);
        }
        // The item is owned, but none of its prints names a variant of this set, so it gets no
        // group.
        if (m_positions.empty())
            continue;
        // A print listed twice names the same variant positions twice.
        std::sort(m_positions.begin(), m_positions.end());
        m_positions.erase(std::unique(m_positions.begin(), m_positions.end()), m_positions.end());

        ItemGroup itemGroup;
        itemGroup.item = item;
        itemGroup.variantGroups.reserve(qsizetype(m_positions.size()));
        const int itemId = m_itemSerial++;
        const int itemOwner = m_index.itemOwner(item.itemId);
        for (int v : std::as_const(m_positions)) {
            VariantGroup variantGroup;
            variantGroup.variant = set.variants.at(v);
            m_rows.clear();
            m_index.mergeRows(itemOwner, m_index.variantOwner(variantGroup.variant.variantId), m_rows);
            variantGroup.rows.reserve(qsizetype(m_rows.size()));
            for (const int row : m_rows) {
                const Pin &pin = pins.at(row);
                // A key still listed as in flight no longer counts once its row has left the
                // pending state.
                const bool rowInFlight = m_inFlight[size_t(row)] && pin.status == PinStatus::pending;
                variantGroup.rows.append(row);
                addPinToStats(variantGroup.stats, pin, rowInFlight);
                // The item's own rows are part of every variant's rows, but must count once per
                // item and set. Each row is stamped with the serial of the item and set that last
                // counted it, which saves clearing the arrays between them. With one item row and
                // two owned variants of two rows each, both variants count 3 and the item counts
                // 5.
                if (m_countedInItem[size_t(row)] != itemId) {
                    m_countedInItem[size_t(row)] = itemId;
                    addPinToStats(itemGroup.stats, pin, rowInFlight);
                }
                if (m_countedInSet[size_t(row)] != setId) {
                    m_countedInSet[size_t(row)] = setId;
                    addPinToStats(setGroup.stats, pin, rowInFlight);
                }
            }
            itemGroup.variantGroups.append(std::move(variantGroup));
        }
        setGroup.itemGroups.append(std::move(itemGroup));
    }
    if (setGroup.itemGroups.isEmpty())
        return false;
    out = std::move(setGroup);
    return true;
}

QList<FandomGroup> buildFandomGroups(const QList<QString> &projectIds,
                                     const QList<QList<SetDocument>> &setsPerProject,
                                     const QList<QList<OwnedPrint>> &printsPerProject, const PinIndex &index,
                                     const QSet<QString> &inFlightKeys)
{
    SetGroupBuilder builder(index, inFlightKeys);
    QList<FandomGroup> fandoms;
    for (int project = 0; project < projectIds.size(); ++project) {
        // value() gives an empty list when a project has no entry, so the inner lists may be
        // shorter than projectIds.
        const QList<SetDocument> sets = setsPerProject.value(project);
        const QList<OwnedPrint> prints = printsPerProject.value(project);
        const OwnedChains owned(prints);

        FandomGroup fandom;
        fandom.projectId = projectIds.at(project);
        fandom.projectIndex = project;
        for (int s = 0; s < sets.size(); ++s) {
            SetGroup group;
            if (builder.build(sets.at(s), s, prints, owned, group))
                fandom.setGroups.append(std::move(group));
        }
        std::sort(fandom.setGroups.begin(), fandom.setGroups.end(), setGroupBefore);
        // A fandom with prints but no set group is kept, one with neither is dropped. A position
        // in the result can therefore differ from the project's, which projectIndex preserves.
        if (!fandom.setGroups.isEmpty() || !prints.isEmpty())
            fandoms.append(std::move(fandom));
    }
    return fandoms;
}

namespace {

// The caller owns seen and passes it on from item to item, so a row shared between groups is added
// at its first appearance only. Rows beyond the end of pins are skipped.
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

// Returns positions in groups, in their order, rather than copies of the groups.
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

// A match on the set's title clears the text for its items, and matchesSearch() accepts every item
// for an empty text. The whole set is then shown instead of only the items that match themselves.
QString itemSearchText(const SetGroup &group, const QString &search)
{
    if (!search.isEmpty() && group.set.title.toLower().contains(search.toLower()))
        return {};
    return search;
}

// Items are counted from the set documents, so a print whose item is in no set adds nothing.
// Variants come from the built group and are not added when group is null.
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

// Counts items whether or not a set lists them. For prints of A, A and C, with only A in a set,
// this gives 2 while heroFigures() counts 1 item.
int distinctItemCount(const QList<OwnedPrint> &prints)
{
    QSet<QString> items;
    for (const OwnedPrint &print : prints)
        items.insert(print.itemId);
    return int(items.size());
}

}  // namespace kolvex
