#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <vector>

#include "dashboard/fandom_groups.h"

namespace kolvex {

// The controller's collection, pin rows and everything derived from them. The groups and the
// per-fandom counts are built from scratch only when the whole row list changes; a change of the
// collection builds again just the sets it touches (a snapshot differs from the last in a few
// documents), and replacing one row or changing the in-flight keys adjusts just the groups and
// counts those rows belong to.
class GroupsCache {
public:
    GroupsCache() = default;
    // The row places refer to the groups of this object.
    GroupsCache(const GroupsCache &) = delete;
    GroupsCache &operator=(const GroupsCache &) = delete;

    void setCollection(QList<QString> projectIds, QList<QList<SetDocument>> sets, QList<QList<OwnedPrint>> prints);
    // Replaces the rows. When the groups are built and the new list holds the same rows (keys,
    // in order) with few changed, those rows' shares move in place (as replacePin); else the
    // groups go stale.
    struct PinsUpdate {
        bool inPlace = false;
        QList<GroupLocation> locations;  // places of the changed rows, when not large
        bool large = false;              // so many changed that a full refresh is cheaper
    };
    PinsUpdate setPins(QList<Pin> pins);
    void setInFlightKeys(QSet<QString> keys);

    const QList<QString> &projectIds() const { return m_projectIds; }
    const QList<QList<SetDocument>> &setsPerProject() const { return m_sets; }
    const QList<QList<OwnedPrint>> &printsPerProject() const { return m_prints; }
    const QList<Pin> &pins() const { return m_index.pins(); }
    const PinIndex &index() const { return m_index; }
    const QSet<QString> &inFlightKeys() const { return m_inFlight; }

    // Rebuilds what is stale. Returns true when the groups were rebuilt.
    bool ensureBuilt();
    // Counts the builds; pointers into groups() stay valid while it does not change.
    quint64 generation() const { return m_generation; }
    // Counts the collection changes (sets or prints): what the group structure depends on.
    quint64 collectionGeneration() const { return m_collectionGeneration; }
    const QList<FandomGroup> &groups();
    // The groups of the last build, without building: while the dashboard is shown, every
    // change of the collection or the rows is followed by a build before anything else runs.
    const QList<FandomGroup> &lastBuiltGroups() const { return m_groups; }
    // Position in groups() of the project's group, or -1.
    int groupPositionOf(int projectIndex);
    FandomCounts countsFor(int projectIndex);

    struct RowUpdate {
        bool applied = false;
        QList<GroupLocation> locations;  // where the row sits in the groups
    };
    // Replaces the row with the same nftId and assetUrl; an unknown row is dropped.
    RowUpdate replacePin(const Pin &pin);
    // Sets the in-flight keys; returns the places of the pending rows whose share changed, and
    // whether the change touched so many rows that a full refresh is cheaper.
    struct InFlightUpdate {
        QList<GroupLocation> locations;
        bool large = false;
    };
    InFlightUpdate changeInFlightKeys(QSet<QString> keys);
    // The same for a change given as the keys that came and went: a run's events change one or
    // two keys each, and comparing whole sets then costs more than the event. Keys added that
    // are held already, keys removed that are not, and keys in both (they went and came back, or
    // came and went) change nothing.
    InFlightUpdate changeInFlightKeys(const QSet<QString> &added, const QSet<QString> &removed);

private:
    // What a project's groups and counts were last built from, and its claim on the rows.
    struct BuiltProject {
        QList<SetDocument> sets;
        QList<OwnedPrint> prints;
        OwnerShares shares;
    };
    enum class Stale { no, collection, all };

    void buildAll();
    // Builds again the set groups of the project that its change of sets or prints touches;
    // false (nothing changed) when that is so much that building all costs less.
    bool regroupProject(int project, SetGroupBuilder &builder);
    void placeProjectGroup(int project, FandomGroup fandom);
    void indexProjectGroups();
    void finishBuild();
    // Replaces the row at position (same keys); returns its places in the groups.
    QList<GroupLocation> replaceAt(int position, const Pin &pin);
    void applyShare(const QList<GroupLocation> &locations, const Pin &pin, bool inFlight, int sign);

    QList<QString> m_projectIds;
    QList<QList<SetDocument>> m_sets;
    QList<QList<OwnedPrint>> m_prints;
    PinIndex m_index;
    QSet<QString> m_inFlight;

    Stale m_stale = Stale::all;
    quint64 m_generation = 0;
    quint64 m_collectionGeneration = 0;
    QList<FandomGroup> m_groups;
    GroupLocations m_locations;
    std::vector<BuiltProject> m_built;  // per project
    QHash<int, int> m_groupOfProject;
};

}  // namespace kolvex
