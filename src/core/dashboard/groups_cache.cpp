#include "dashboard/groups_cache.h"

#include <algorithm>

namespace kolvex {

void GroupsCache::setCollection(QList<QString> projectIds, QList<QList<SetDocument>> sets,
                                QList<QList<OwnedPrint>> prints)
{
    m_projectIds = std::move(projectIds);
    m_sets = std::move(sets);
    m_prints = std::move(prints);
    m_stale = true;
    ++m_collectionGeneration;
}

namespace {

// Past this many rows changed at once, the tree is told to refresh everything instead.
constexpr qsizetype kLargeChange = 256;

}  // namespace

GroupsCache::PinsUpdate GroupsCache::setPins(QList<Pin> pins)
{
    PinsUpdate update;
    const QList<Pin> &old = m_index.pins();
    if (!m_stale && pins.size() == old.size()) {
        // A reload after a run or a verify reads back the same rows in the same order with a few
        // changed: move those rows' shares, keep the groups.
        std::vector<int> changed;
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
    m_index = PinIndex(std::move(pins));
    m_stale = true;
    return update;
}

void GroupsCache::setInFlightKeys(QSet<QString> keys)
{
    m_inFlight = std::move(keys);
    m_stale = true;
}

bool GroupsCache::ensureBuilt()
{
    if (!m_stale)
        return false;
    m_locations.clear();
    m_groups = buildFandomGroups(m_projectIds, m_sets, m_prints, m_index, m_inFlight, &m_locations);
    m_groupOfProject.clear();
    for (int g = 0; g < m_groups.size(); ++g)
        m_groupOfProject.insert(m_groups.at(g).projectIndex, g);
    m_counts.clear();
    m_ownedOwners.assign(size_t(m_projectIds.size()), {});
    for (int p = 0; p < m_projectIds.size(); ++p)
        m_counts.append(m_index.countsFor(m_prints.value(p), m_sets.value(p), &m_ownedOwners[size_t(p)]));
    m_stale = false;
    ++m_generation;
    return true;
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
    return m_counts.value(projectIndex);
}

namespace {

// Calls fn(stats) once for every group figure a row counts in: each variant group it sits in,
// and each distinct item group and set group among those (a row counts once in each).
template<typename Fn>
void forEachShare(QList<FandomGroup> &groups, const QList<GroupLocation> &locations, Fn fn)
{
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
    const Pin old = m_index.pins().at(position);
    m_index.replace(position, pin);
    if (m_stale)
        return {};

    const bool inFlight = !m_inFlight.isEmpty() && m_inFlight.contains(pin.pinKey());
    const QList<GroupLocation> locations = m_locations.of(position);
    applyShare(locations, old, inFlight && old.status == PinStatus::pending, -1);
    applyShare(locations, pin, inFlight && pin.status == PinStatus::pending, 1);

    // Per-fandom counts: the row belongs to every project whose counts took its owner.
    const int owner = m_index.ownerOfRow(position);
    for (int p = 0; p < m_counts.size(); ++p) {
        if (!m_ownedOwners[size_t(p)][size_t(owner)])
            continue;
        FandomCounts &counts = m_counts[p];
        counts.pinned += (pin.status == PinStatus::pinned) - (old.status == PinStatus::pinned);
        counts.errors += (pin.status == PinStatus::error) - (old.status == PinStatus::error);
    }
    return locations;
}

GroupsCache::InFlightUpdate GroupsCache::changeInFlightKeys(QSet<QString> keys)
{
    if (m_stale) {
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
    for (const QString &key : std::as_const(came))
        m_inFlight.insert(key);
    for (const QString &key : std::as_const(went))
        m_inFlight.remove(key);
    if (m_stale)
        return update;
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
