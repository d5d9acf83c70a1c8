#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "dashboard/pin_stats.h"
#include "store/pin.h"

namespace kolvex {

// The tree's groups. Each carries the figures of its rows, kept current as rows change.
struct VariantGroup {
    // Positions of its rows in the row list the groups were built over (PinIndex::pins()), by
    // assetUrl: the rows are not copied, so a row replaced in the index shows here at once.
    QList<int> rows;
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
    // Position of its set in the project's list: orders sets of equal titles.
    int documentPosition = 0;
};

// The order of set groups in a fandom: by title (UTF-16 code units), then by list position.
bool setGroupBefore(const SetGroup &a, const SetGroup &b);

// The rows of a variant group, from the row list the groups were built over.
QList<Pin> pinsOf(const VariantGroup &group, const QList<Pin> &pins);
// The distinct rows of an item group (its own rows sit in each variant group), in order of first
// appearance.
QList<Pin> distinctPins(const ItemGroup &group, const QList<Pin> &pins);
// The distinct rows of a set group.
QList<Pin> distinctPins(const SetGroup &group, const QList<Pin> &pins);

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

// An id (or any short text) as a hash key, viewed, never copied. Hashed a word of four UTF-16
// units at a time: the ids are short, and the general string hash cost several times more per
// lookup, which the grouping makes tens of thousands of.
struct IdView {
    IdView(QStringView view) : text(view) {}  // implicit: a QStringView is looked up as it is
    QStringView text;
    bool operator==(const IdView &other) const { return text == other.text; }
};

inline size_t qHash(IdView id, size_t seed) noexcept
{
    constexpr quint64 k = 0x9E3779B97F4A7C15ull;
    quint64 h = quint64(seed) ^ (quint64(id.text.size()) * k);
    const char16_t *data = id.text.utf16();
    qsizetype left = id.text.size();
    for (; left >= 4; left -= 4, data += 4) {
        quint64 word;
        std::memcpy(&word, data, sizeof word);
        h = (h ^ word) * k;
        h ^= h >> 32;
    }
    for (; left > 0; --left, ++data)
        h = (h ^ *data) * k;
    return size_t(h ^ (h >> 29));
}

using IdTable = QHash<IdView, int>;

// Every place of every row in the groups, by row position (a row sits in each variant group of
// its item, and under every item that owns its variant): one flat array, no list per row.
class GroupLocations {
public:
    // Every place of every row (positions 0..rowCount-1) in the groups, laid out when first
    // asked for: groups must stay alive and keep their shape until then, or be given again. A
    // regroup moves the places of many rows that nothing may ask for before the next build.
    void assignWhenAsked(int rowCount, const QList<FandomGroup> *groups);
    QList<GroupLocation> of(int position) const;
    std::span<const GroupLocation> at(int position) const;

private:
    void assign(int rowCount, const QList<FandomGroup> &groups);
    void buildIfAsked() const;

    mutable std::vector<int> m_start;  // places of row r: m_places[m_start[r] .. m_start[r + 1])
    mutable std::vector<GroupLocation> m_places;
    mutable const QList<FandomGroup> *m_pendingGroups = nullptr;
    mutable int m_pendingRowCount = 0;
};

class OwnerShares;

// The pin rows indexed once. Each distinct nftId becomes an owner id; an owner's rows are kept
// sorted by assetUrl. The lookup tables view the rows' own string data (never copies), which
// every copy of the row list keeps alive; replace() keeps a row's nftId and assetUrl strings.
class PinIndex {
public:
    PinIndex() = default;
    explicit PinIndex(QList<Pin> pins);

    const QList<Pin> &pins() const { return m_pins; }
    // Position of the row with this pin key (nftId + "|" + assetUrl), or -1.
    int positionOf(const QString &pinKey) const;
    int positionOf(QStringView nftId, QStringView assetUrl) const;

    int ownerCount() const { return int(m_ownerStart.size()) - 1; }
    // Owner id of an "item:" + itemId or "variant:" + variantId row, or -1 when none has rows.
    int itemOwner(QStringView itemId) const { return m_itemOwners.value(itemId, -1); }
    int variantOwner(QStringView variantId) const { return m_variantOwners.value(variantId, -1); }
    int ownerOfRow(int position) const { return m_ownerOfRow[position]; }
    // Owner id of any nftId, or -1 when it has no rows.
    int ownerOf(QStringView nftId) const;
    // Positions of an owner's rows, by assetUrl; none for -1.
    std::span<const int> rowsOf(int owner) const;

    // Rows of "item:" + itemId or "variant:" + variantId, by assetUrl.
    QList<Pin> pinsForRow(const QString &itemId, const QString &variantId) const;
    // Positions of the rows of both owners (either may be -1), merged by assetUrl; the item's
    // row first on a tie. Appends to out.
    void mergeRows(int itemOwner, int variantOwner, std::vector<int> &out) const;
    // Every row a Pin All of these prints works on: the rows of the prints' items and variants,
    // and the cover and every variant of each set (of sets) with an owned item; each row once.
    // When owned is given, it gets one flag per owner id: set for the owners counted.
    // When shares is given, it gets what each print and set names (see OwnerShares).
    FandomCounts countsFor(const QList<OwnedPrint> &prints, const QList<SetDocument> &sets,
                           OwnerShares *shares = nullptr) const;

    // Replaces the row at position (same nftId and assetUrl).
    void replace(int position, const Pin &pin);

private:
    void buildTables();

    QList<Pin> m_pins;
    // One table per owner kind, keyed by the id after the prefix; any other nftId whole.
    IdTable &tableOf(QStringView &nftId);
    const IdTable &tableOf(QStringView &nftId) const;
    IdTable m_itemOwners;     // itemId of an "item:" owner -> owner id
    IdTable m_variantOwners;  // variantId of a "variant:" owner -> owner id
    IdTable m_otherOwners;    // any other nftId ("set:" rows) -> owner id
    std::vector<int> m_ownerStart{0};         // rows of owner o: m_ownerRows[m_ownerStart[o] .. [o + 1])
    std::vector<int> m_ownerRows;
    std::vector<int> m_ownerOfRow;
};

// A project's claim on the rows. Its prints name their item's and their variant's rows; each of
// its sets with an owned item names its cover's and every variant's rows (Pin All works on those
// too). The project's counts cover each named owner's rows once, however often it is named; the
// tally lets one print or set come and go without counting everything again.
class OwnerShares {
public:
    OwnerShares() = default;
    explicit OwnerShares(int ownerCount) : m_names(size_t(ownerCount), 0) {}

    void namePrint(const PinIndex &index, const OwnedPrint &print, int sign);
    void nameSet(const PinIndex &index, const SetDocument &set, int sign);
    bool names(int owner) const { return owner >= 0 && size_t(owner) < m_names.size() && m_names[size_t(owner)] > 0; }
    const FandomCounts &counts() const { return m_counts; }
    // A row of a named owner changed from was to now.
    void replaceRow(const Pin &was, const Pin &now);

    // Per set position in the project's list: whether it has an owned item (so it names its rows).
    std::vector<char> setOwned;

private:
    void name(const PinIndex &index, int owner, int sign);

    std::vector<int> m_names;  // per owner id
    FandomCounts m_counts;
};

// Owned prints of each item as chains over the prints (no list per item): head of itemId, and
// the next print of the same item. When only is given, just the prints of the items it holds.
struct OwnedChains {
    IdTable head;
    std::vector<int> next;

    explicit OwnedChains(const QList<OwnedPrint> &prints, const IdTable *only = nullptr);
    bool owns(QStringView itemId) const { return head.contains(itemId); }
};

// Builds set groups over one index and set of in-flight keys (per-row scratch kept between sets).
class SetGroupBuilder {
public:
    SetGroupBuilder(const PinIndex &index, const QSet<QString> &inFlightKeys);
    // The group of the set at documentPosition of its project's list, over the project's prints;
    // false when none of its owned items has an owned variant in it.
    bool build(const SetDocument &set, int documentPosition, const QList<OwnedPrint> &prints, const OwnedChains &owned,
               SetGroup &out);

private:
    const PinIndex &m_index;
    // Per row: in flight, and the last item and set group that counted it (each counts a row once).
    std::vector<bool> m_inFlight;
    std::vector<int> m_countedInItem;
    std::vector<int> m_countedInSet;
    int m_itemSerial = 0;
    int m_setSerial = 0;
    std::vector<int> m_rows;
    std::vector<int> m_positions;
    std::vector<int> m_firstPrints;
    IdTable m_variantHead;         // variantId -> first position in the set
    std::vector<int> m_variantNext;  // next position of the same variantId
};

// Groups of every project (in order) that has a set group or a print. Sets are sorted by title
// (UTF-16 code units), items and variants keep document order.
QList<FandomGroup> buildFandomGroups(const QList<QString> &projectIds,
                                     const QList<QList<SetDocument>> &setsPerProject,
                                     const QList<QList<OwnedPrint>> &printsPerProject, const PinIndex &index,
                                     const QSet<QString> &inFlightKeys);

// Search rules: the text is used as given (not trimmed) and compared lower-cased.
bool setGroupMatchesSearch(const SetGroup &group, const QString &search);
QList<int> filteredSetGroups(const QList<SetGroup> &groups, const QString &search);
bool matchesSearch(const ItemGroup &group, const QString &search, const QList<Pin> &pins);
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
