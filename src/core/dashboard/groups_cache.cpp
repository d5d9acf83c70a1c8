/*
 * Keeps the group tree and the per-project counts in step with three inputs: the collection, the
 * pin rows and the in-flight keys. Whole-input setters record how stale the tree is, and the next
 * read through ensureBuilt() either regroups the touched sets or builds everything. Changes of
 * single rows or keys skip that path: they take the row's old share out of the figures it counts
 * in and add the new one. Both paths rely on row positions, which hold until the index is
 * replaced, and on each project's BuiltProject, which remembers what the current figures were made
 * from.
 */
#include "dashboard/groups_cache.h"

#include <algorithm>

namespace kolvex {

// Staleness only rises here: a pending full build stays one. Changed project ids force a full
// build because m_built and every projectIndex go by position in that list.
void GroupsCache::setCollection(QList<QString> projectIds, QList<QList<SetDocument>> sets,
                                QList<QList<OwnedPrint>> prints)
{
    if (projectIds != m_projectIds)
        m_stale = Stale::all;
    else if (m_stale == Stale::no)
        m_stale = Stale::collection;
    m_projectIds = std::move(projectIds);
    m_sets = std::move(sets);
    m_prints = std::move(prints);
    ++m_collectionGeneration;
}

namespace {

// Past this many rows changed at once, the tree is told to refresh everything instead.
constexpr qsizetype kLargeChange = 256;

}  // namespace

GroupsCache::PinsUpdate GroupsCache::setPins(QList<Pin> pins)
{
    // The defaults (inPlace false, no locations) are what a caller gets when the groups went
    // stale.
    PinsUpdate update;
    const QList<Pin> &old = m_index.pins();
    if (m_stale != Stale::all && pins.size() == old.size()) {
        // A reload after a run or a verify reads back the same rows in the same order with a few
        // changed: move those rows' shares, keep the groups.
        std::vector<int> changed;
        // The groups hold row positions, so rows may be swapped in place only if each position
        // keeps its nftId and assetUrl. One mismatch ends the scan and leads to a new index.
        bool sameRows = true;
        for (qsizetype i = 0; i < pins.size() && sameRows; ++i) {
            const Pin &was = old.at(i);
            const Pin &now = pins.at(i);
            sameRows = was.nftId == now.nftId && was.assetUrl == now.assetUrl;
            if (sameRows && !(was == now))
                changed.push_back(int(i));
        }
        // With more than an eighth of the rows changed, one build costs less than row by row.
        if (sameRows && changed.size() <= size_t(pins.size() / 8)) {
            // The division rounds down: of 4000 rows up to 500 may change in place, while a list
            // of fewer than 8 rows takes this path only when nothing changed. An identical list
            // ends here with no work and no staleness.
            update.inPlace = true;
            update.large = qsizetype(changed.size()) > kLargeChange;
            for (int position : changed) {
                const QList<GroupLocation> places = replaceAt(position, pins.at(position));
                if (!update.large)
                    update.locations += places;
            }
            return update;
        }
    }
    // Positions and owner ids may differ in the new index, so nothing recorded against the old one
    // can be adjusted, neither groups nor shares.
    m_index = PinIndex(std::move(pins));
    m_stale = Stale::all;
    return update;
}

void GroupsCache::setInFlightKeys(QSet<QString> keys)
{
    m_inFlight = std::move(keys);
    m_stale = Stale::all;
}

// A collection change that turns out to alter nothing still passes through finishBuild() and
// raises the generation.
bool GroupsCache::ensureBuilt()
{
    if (m_stale == Stale::no)
        return false;
    if (m_stale == Stale::collection) {
        // Stale::collection is reached only from a finished build with the same project ids, so
        // m_built has an entry for every project here.
        SetGroupBuilder builder(m_index, m_inFlight);
        for (int p = 0; p < m_projectIds.size(); ++p) {
            if (!regroupProject(p, builder)) {
                // Projects already regrouped in this loop are simply built over again, as
                // buildAll() replaces both m_groups and m_built.
                buildAll();
                return true;
            }
        }
        finishBuild();
        return true;
    }
    buildAll();
    return true;
}

void GroupsCache::buildAll()
{
    m_groups = buildFandomGroups(m_projectIds, m_sets, m_prints, m_index, m_inFlight);
    m_built.assign(size_t(m_projectIds.size()), {});
    for (int p = 0; p < m_projectIds.size(); ++p) {
        BuiltProject &built = m_built[size_t(p)];
        // The lists are kept as the baseline the next regroupProject() compares with; value()
        // gives an empty list for a project past the end.
        built.sets = m_sets.value(p);
        built.prints = m_prints.value(p);
        m_index.countsFor(built.prints, built.sets, &built.shares);
    }
    finishBuild();
}

void GroupsCache::finishBuild()
{
    // The places are laid out later from this pointer, so m_groups must not change shape
    // afterwards without another call here.
    m_locations.assignWhenAsked(int(m_index.pins().size()), &m_groups);
    indexProjectGroups();
    m_stale = Stale::no;
    ++m_generation;
}

namespace {

// Where two lists differ: the first position that differs, and the ends of the differing middle
// in the old and the new list (what follows is equal in both). Documents a snapshot did not change
// share their data with the last one's, so equal ones compare at a glance.
struct ChangedSpan {
    int begin = 0;
    int oldEnd = 0;
    int newEnd = 0;
};

// For A B C D against A X Y C D, begin is 1 and two tail entries match, so oldEnd is 2 and newEnd
// is 3. Equal lists give begin == oldEnd == newEnd.
template<typename T>
ChangedSpan changedSpan(const QList<T> &old, const QList<T> &now)
{
    const int common = int(std::min(old.size(), now.size()));
    ChangedSpan span;
    while (span.begin < common && old.at(span.begin) == now.at(span.begin))
        ++span.begin;
    int tail = 0;
    // The bound keeps the tail from running into the matched front. For A A against A, the front
    // takes the one common entry, the tail stays 0, and the span is old [1, 2) and new [1, 1).
    while (tail < common - span.begin && old.at(old.size() - 1 - tail) == now.at(now.size() - 1 - tail))
        ++tail;
    span.oldEnd = int(old.size()) - tail;
    span.newEnd = int(now.size()) - tail;
    return span;
}

}  // namespace

// Works in old and new set positions at once: shares and flags are released by old position, then
// the flags are realigned, then fresh groups are built by new position. The claims can be undone
// one by one because m_index is still the one they were made with.
bool GroupsCache::regroupProject(int project, SetGroupBuilder &builder)
{
    BuiltProject &built = m_built[size_t(project)];
    const QList<SetDocument> sets = m_sets.value(project);
    const QList<OwnedPrint> prints = m_prints.value(project);
    const ChangedSpan setSpan = changedSpan(built.sets, sets);
    const ChangedSpan printSpan = changedSpan(built.prints, prints);
    if (setSpan.begin == setSpan.oldEnd && setSpan.begin == setSpan.newEnd && printSpan.begin == printSpan.oldEnd
        && printSpan.begin == printSpan.newEnd)
        return true;

    // Items whose prints came or went.
    IdTable changedItems;
    // Prints are taken from both lists, so an item that lost its last print is caught as well as
    // one that gained its first. The keys view the strings of built.prints and prints, which stay
    // unchanged while the table is used.
    for (int p = printSpan.begin; p < printSpan.oldEnd; ++p)
        changedItems.insert(QStringView(built.prints.at(p).itemId), 0);
    for (int p = printSpan.begin; p < printSpan.newEnd; ++p)
        changedItems.insert(QStringView(prints.at(p).itemId), 0);
    // Sets to build again, by position in the new list: the changed ones, and those listing such an item.
    std::vector<int> rebuild;
    const auto listsChangedItem = [&](int s) {
        const auto &items = sets.at(s).items;
        return std::any_of(items.cbegin(), items.cend(),
                           [&](const ItemDocument &item) { return changedItems.contains(QStringView(item.itemId)); });
    };
    const auto inMiddle = [&](int s) { return s >= setSpan.begin && s < setSpan.newEnd; };
    if (changedItems.isEmpty()) {
        for (int s = setSpan.begin; s < setSpan.newEnd; ++s)
            rebuild.push_back(s);
    } else {
        for (int s = 0; s < int(sets.size()); ++s) {
            if (inMiddle(s) || listsChangedItem(s))
                rebuild.push_back(s);
        }
    }
    // Old middle sets count too, since each must be released. With 100 sets the limit is 64, with
    // 400 it is 100. The test stands before the first change to shares or groups, so returning
    // false leaves this project as it was.
    const int oldMiddle = setSpan.oldEnd - setSpan.begin;
    if (rebuild.size() + size_t(oldMiddle) > std::max<size_t>(64, size_t(sets.size()) / 4))
        return false;

    // The sets after the middle moved by shift.
    const int shift = setSpan.newEnd - setSpan.oldEnd;
    const auto oldPosition = [&](int s) { return s < setSpan.begin ? s : s - shift; };
    // Flags go by old position, matching the documentPosition that the kept groups still carry.
    std::vector<char> dropped(size_t(built.sets.size()), 0);
    for (int s = setSpan.begin; s < setSpan.oldEnd; ++s) {
        dropped[size_t(s)] = 1;
        if (built.shares.setOwned[size_t(s)])
            built.shares.nameSet(m_index, built.sets.at(s), -1);
    }
    // Sets that did not change but list a changed item give up their claim too, as they may gain
    // or lose their owned item; the loop over rebuild below claims again where one is owned.
    for (int s : rebuild) {
        if (inMiddle(s))
            continue;
        dropped[size_t(oldPosition(s))] = 1;
        if (built.shares.setOwned[size_t(oldPosition(s))])
            built.shares.nameSet(m_index, built.sets.at(oldPosition(s)), -1);
    }
    for (int p = printSpan.begin; p < printSpan.oldEnd; ++p)
        built.shares.namePrint(m_index, built.prints.at(p), -1);
    for (int p = printSpan.begin; p < printSpan.newEnd; ++p)
        built.shares.namePrint(m_index, prints.at(p), 1);
    auto &owned = built.shares.setOwned;
    // Moves the flags to new positions, with zeros for the new middle. It must follow the releases
    // above, which read the flags by old position.
    owned.erase(owned.begin() + setSpan.begin, owned.begin() + setSpan.oldEnd);
    owned.insert(owned.begin() + setSpan.begin, size_t(setSpan.newEnd - setSpan.begin), 0);

    // The rebuilt sets' items, and which of them the prints own.
    IdTable wanted;
    for (int s : rebuild) {
        for (const ItemDocument &item : sets.at(s).items)
            wanted.insert(QStringView(item.itemId), 0);
    }
    const OwnedChains chains(prints, &wanted);

    const int position = m_groupOfProject.value(project, -1);
    FandomGroup fandom;
    // The project's entry in m_groups is left moved-from until placeProjectGroup() fills or
    // removes it.
    if (position >= 0)
        fandom = std::move(m_groups[position]);
    fandom.projectId = m_projectIds.at(project);
    fandom.projectIndex = project;
    // Must run before the positions are shifted, as dropped is indexed by old position.
    fandom.setGroups.removeIf([&](const SetGroup &group) { return dropped[size_t(group.documentPosition)] != 0; });
    // Groups behind the middle all move by the same amount, so equal titles keep their order and
    // the list stays sorted, which the merge below needs.
    for (SetGroup &group : fandom.setGroups) {
        if (group.documentPosition >= setSpan.oldEnd)
            group.documentPosition += shift;
    }
    QList<SetGroup> fresh;
    for (int s : rebuild) {
        const SetDocument &set = sets.at(s);
        const bool ownsItem = std::any_of(set.items.cbegin(), set.items.cend(),
                                          [&](const ItemDocument &item) { return chains.owns(item.itemId); });
        // Owning an item is enough to claim the set's rows, even when build() finds no owned
        // variant and yields no group.
        owned[size_t(s)] = ownsItem;
        if (ownsItem)
            built.shares.nameSet(m_index, set, 1);
        SetGroup group;
        if (builder.build(set, s, prints, chains, group))
            fresh.append(std::move(group));
    }
    std::sort(fresh.begin(), fresh.end(), setGroupBefore);
    QList<SetGroup> merged;
    merged.reserve(fandom.setGroups.size() + fresh.size());
    std::merge(std::make_move_iterator(fandom.setGroups.begin()), std::make_move_iterator(fandom.setGroups.end()),
               std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()),
               std::back_inserter(merged), setGroupBefore);
    fandom.setGroups = std::move(merged);
    built.sets = sets;
    built.prints = prints;
    placeProjectGroup(project, std::move(fandom));
    return true;
}

// A project is shown when it has a set group or a print, the same rule buildFandomGroups()
// follows. A new entry goes before the first group of a later project, which keeps project order.
void GroupsCache::placeProjectGroup(int project, FandomGroup fandom)
{
    const bool shown = !fandom.setGroups.isEmpty() || !m_prints.value(project).isEmpty();
    const int position = m_groupOfProject.value(project, -1);
    if (position >= 0 && shown) {
        m_groups[position] = std::move(fandom);
    } else if (position >= 0) {
        m_groups.removeAt(position);
    } else if (shown) {
        const auto at = std::find_if(m_groups.cbegin(), m_groups.cend(),
                                     [&](const FandomGroup &group) { return group.projectIndex > project; });
        m_groups.insert(at - m_groups.cbegin(), std::move(fandom));
    }
    // Inserting or removing shifts the entries behind it, and the next project's regroup looks up
    // its position in this table.
    indexProjectGroups();
}

void GroupsCache::indexProjectGroups()
{
    m_groupOfProject.clear();
    for (int g = 0; g < m_groups.size(); ++g)
        m_groupOfProject.insert(m_groups.at(g).projectIndex, g);
}

const QList<FandomGroup> &GroupsCache::groups()
{
    ensureBuilt();
    return m_groups;
}

int GroupsCache::groupPositionOf(int projectIndex)
{
    ensureBuilt();
    return m_groupOfProject.value(projectIndex, -1);
}

FandomCounts GroupsCache::countsFor(int projectIndex)
{
    ensureBuilt();
    // An index outside the built projects gets zero counts.
    if (projectIndex < 0 || size_t(projectIndex) >= m_built.size())
        return {};
    return m_built[size_t(projectIndex)].shares.counts();
}

namespace {

// Calls fn(stats) once for every group figure a row counts in: each variant group it sits in,
// and each distinct item group and set group among those (a row counts once in each).
template<typename Fn>
void forEachShare(QList<FandomGroup> &groups, const QList<GroupLocation> &locations, Fn fn)
{
    // One entry per item group and set group already counted. A row in two variant groups of one
    // item gives four calls: two variants, one item, one set.
    QList<GroupLocation> items;
    QList<GroupLocation> sets;
    for (const GroupLocation &at : locations) {
        SetGroup &set = groups[at.fandom].setGroups[at.set];
        ItemGroup &item = set.itemGroups[at.item];
        fn(item.variantGroups[at.variant].stats);
        const auto sameItem = [&](const GroupLocation &o) {
            return o.fandom == at.fandom && o.set == at.set && o.item == at.item;
        };
        if (std::none_of(items.cbegin(), items.cend(), sameItem)) {
            items.append(at);
            fn(item.stats);
        }
        const auto sameSet = [&](const GroupLocation &o) { return o.fandom == at.fandom && o.set == at.set; };
        if (std::none_of(sets.cbegin(), sets.cend(), sameSet)) {
            sets.append(at);
            fn(set.stats);
        }
    }
}

}  // namespace

void GroupsCache::applyShare(const QList<GroupLocation> &locations, const Pin &pin, bool inFlight, int sign)
{
    forEachShare(m_groups, locations, [&](PinStats &stats) { addPinToStats(stats, pin, inFlight, sign); });
}

GroupsCache::RowUpdate GroupsCache::replacePin(const Pin &pin)
{
    RowUpdate update;
    const int position = m_index.positionOf(pin.nftId, pin.assetUrl);
    if (position < 0)
        return update;
    update.applied = true;
    update.locations = replaceAt(position, pin);
    return update;
}

QList<GroupLocation> GroupsCache::replaceAt(int position, const Pin &pin)
{
    // A copy, because the next line overwrites the row and the old share still has to be taken
    // out.
    const Pin old = m_index.pins().at(position);
    m_index.replace(position, pin);
    // Until the groups are built again from scratch they go on being kept current, so that a
    // change of the collection builds again just what it touches.
    if (m_stale == Stale::all)
        return {};

    // Old and new row have the same key, so one lookup serves both; the empty check spares
    // building the key.
    const bool inFlight = !m_inFlight.isEmpty() && m_inFlight.contains(pin.pinKey());
    const QList<GroupLocation> locations = m_locations.of(position);
    // An in-flight row that goes from pending to another status leaves with the flag true and
    // returns with it false, so its in-flight share is not added back.
    applyShare(locations, old, inFlight && old.status == PinStatus::pending, -1);
    applyShare(locations, pin, inFlight && pin.status == PinStatus::pending, 1);

    // Per-fandom counts: the row belongs to every project whose counts took its owner.
    const int owner = m_index.ownerOfRow(position);
    // Runs even when the row has no place in the groups: a project also claims rows of sets that
    // have no group.
    for (BuiltProject &built : m_built) {
        if (built.shares.names(owner))
            built.shares.replaceRow(old, pin);
    }
    return locations;
}

GroupsCache::InFlightUpdate GroupsCache::changeInFlightKeys(QSet<QString> keys)
{
    // The coming full build counts the in-flight rows itself, so storing the keys is enough.
    if (m_stale == Stale::all) {
        m_inFlight = std::move(keys);
        return {};
    }
    QSet<QString> added;
    QSet<QString> removed;
    for (const QString &key : std::as_const(keys)) {
        if (!m_inFlight.contains(key))
            added.insert(key);
    }
    for (const QString &key : std::as_const(m_inFlight)) {
        if (!keys.contains(key))
            removed.insert(key);
    }
    // From {a, b} to {b, c}, added is {c} and removed is {a}; applying them leaves m_inFlight
    // equal to keys.
    return changeInFlightKeys(added, removed);
}

GroupsCache::InFlightUpdate GroupsCache::changeInFlightKeys(const QSet<QString> &added, const QSet<QString> &removed)
{
    InFlightUpdate update;
    // Only the keys whose membership really changes move shares.
    QList<QString> came;
    QList<QString> went;
    for (const QString &key : added) {
        if (!removed.contains(key) && !m_inFlight.contains(key))
            came.append(key);
    }
    for (const QString &key : removed) {
        if (!added.contains(key) && m_inFlight.contains(key))
            went.append(key);
    }
    // Both lists are complete before the set is touched, so the membership tests above all see the
    // old state.
    for (const QString &key : std::as_const(came))
        m_inFlight.insert(key);
    for (const QString &key : std::as_const(went))
        m_inFlight.remove(key);
    // Until the groups are built from scratch they are kept current (see replaceAt).
    if (m_stale == Stale::all)
        return update;
    // Counts keys, not places: 257 changed keys are large. The figures still move below; only the
    // locations are left out.
    update.large = came.size() + went.size() > kLargeChange;
    auto shift = [&](const QList<QString> &changed, int sign) {
        for (const QString &key : changed) {
            const int position = m_index.positionOf(key);
            if (position < 0)
                continue;
            // Only pending rows count as in flight in the figures; any row's own look changes.
            const bool pending = m_index.pins().at(position).status == PinStatus::pending;
            const QList<GroupLocation> places = m_locations.of(position);
            if (places.isEmpty())
                continue;
            // The row itself is unchanged, so one figure moves. The per-project counts come from
            // the index without the in-flight keys and need no change.
            if (pending)
                forEachShare(m_groups, places, [sign](PinStats &stats) { stats.inFlightPending += sign; });
            if (!update.large)
                update.locations += places;
        }
    };
    shift(came, 1);
    shift(went, -1);
    return update;
}

}  // namespace kolvex
