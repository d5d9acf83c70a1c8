/*
 * Flattens the set, item, variant and asset tree of one fandom into a list of position tuples, one
 * per shown row. No figures or titles are copied: data() follows a tuple into the groups and pins
 * that m_source points to, after rowValid() has checked it. The append functions walk down level
 * by level and stop at a closed row, so full rebuilds and single toggles follow the same rules.
 * Tuples stay in ascending order, which rowOf() needs for its binary search. User actions leave as
 * signals, and the rows change only when resetSource(), relayout() or applyExpansion() is called
 * afterwards.
 */
#include "dashboard/collection_tree_model.h"

#include "dashboard/pin_stats.h"

#include <algorithm>

namespace kolvex {

CollectionTreeModel::CollectionTreeModel(QObject *parent) : QAbstractListModel(parent) {}

const QList<Pin> &CollectionTreeModel::pinRows(const Source &source)
{
    // Static because the function returns a reference: a source without pins needs an empty list
    // that outlives the call.
    static const QList<Pin> none;
    return source.pins ? *source.pins : none;
}

int CollectionTreeModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children; nesting reaches the view through
    // DepthRole.
    return parent.isValid() ? 0 : int(m_rows.size());
}

// Where a pinned asset's bytes came from, for its tooltip.
QString CollectionTreeModel::sourceText(const Pin &pin)
{
    if (pin.status != PinStatus::pinned)
        return {};
    switch (pin.source) {
    case PinSource::cdn:
        return tr("Pinned from the CDN.");
    case PinSource::network:
        // The note is matched by its exact text, so changing the wording where it is written would
        // send these rows to the general CDN failure message below.
        if (pin.sourceNote == QStringLiteral("bytes of another CID"))
            return tr("Pinned from IPFS peers by its CID: the CDN's copy was wrong.");
        return tr("Pinned from IPFS peers by its CID: the CDN failed (%1).").arg(pin.sourceNote.value_or(QString()));
    case PinSource::unknown:
        break;
    }
    return {};
}

QHash<int, QByteArray> CollectionTreeModel::roleNames() const
{
    // Delegates bind to these names, so renaming one here breaks its bindings without a compile
    // error.
    return {
        {KindRole, "kind"},
        {DepthRole, "depth"},
        {KeyRole, "key"},
        {TitleRole, "title"},
        {SubtitleRole, "subtitle"},
        {TotalCountRole, "totalCount"},
        {PinnedCountRole, "pinnedCount"},
        {ErrorCountRole, "errorCount"},
        {AnyInFlightRole, "anyInFlight"},
        {StatusLabelRole, "statusLabel"},
        {StatusBackgroundRole, "statusBackground"},
        {StatusForegroundRole, "statusForeground"},
        {StatusKindRole, "statusKind"},
        {ProgressRole, "progress"},
        {CounterTextRole, "counterText"},
        {InitialsRole, "initials"},
        {ImageUrlRole, "imageUrl"},
        {FileNameRole, "fileName"},
        {CidRole, "cid"},
        {TruncatedCidRole, "truncatedCid"},
        {PinStatusRole, "pinStatus"},
        {PinStatusLabelRole, "pinStatusLabel"},
        {PinStatusColorRole, "pinStatusColor"},
        {ErrorMessageRole, "errorMessage"},
        {SourceTextRole, "sourceText"},
        {GatewayUrlRole, "gatewayUrl"},
        {InFlightRole, "inFlight"},
        {HasPinActionRole, "hasPinAction"},
        {HasUnpinActionRole, "hasUnpinAction"},
        {ExpandedRole, "expanded"},
    };
}

namespace {

// Whether a prefixed expansion key is open, spelled into the model's one buffer: no string per
// row.
class ExpansionLookup {
public:
    // Keeps references to the key set and the buffer, so both must outlive the lookup. Null keys
    // mean that nothing is expanded.
    ExpansionLookup(const QSet<QString> *keys, QString &buffer) : m_keys(keys ? *keys : none()), m_key(buffer) {}
    // For item ids, which carry no prefix and need no spelling.
    bool contains(const QString &key) const { return !m_keys.isEmpty() && m_keys.contains(key); }
    bool contains(QStringView prefix, const QString &id)
    {
        if (m_keys.isEmpty())
            return false;
        // resize(0) keeps the buffer's capacity for the next key, where clear() would release it.
        m_key.resize(0);
        m_key.append(prefix);
        m_key.append(id);
        return m_keys.contains(m_key);
    }

private:
    static const QSet<QString> &none()
    {
        static const QSet<QString> empty;
        return empty;
    }
    const QSet<QString> &m_keys;
    QString &m_key;
};

}  // namespace

// Appends the shown items of set s and whatever is open below them. The header row itself is the
// caller's to add.
void CollectionTreeModel::appendSetChildren(QList<Row> &rows, const Source &source, int s) const
{
    const SetGroup &set = source.group()->setGroups.at(s);
    ExpansionLookup expanded(source.expandedKeys, m_keyBuffer);
    // A search opens every set that passed the filter, whatever its expansion key says; without
    // one, the key decides.
    if (source.search.isEmpty() && !expanded.contains(u"s:", set.set.id))
        return;
    const QString itemSearch = itemSearchText(set, source.search);
    for (int i = 0; i < set.itemGroups.size(); ++i) {
        // Filtered items are skipped but i stays the position in the full list: if only items 0
        // and 2 match, the rows carry 0 and 2. That keeps every tuple usable as a direct path into
        // the groups.
        if (!matchesSearch(set.itemGroups.at(i), itemSearch, pinRows(source)))
            continue;
        rows.append({Kind::Item, s, i, -1, -1});
        appendItemChildren(rows, source, s, i);
    }
}

void CollectionTreeModel::appendItemChildren(QList<Row> &rows, const Source &source, int s, int i) const
{
    const ItemGroup &item = source.group()->setGroups.at(s).itemGroups.at(i);
    ExpansionLookup expanded(source.expandedKeys, m_keyBuffer);
    // Unlike sets, items are not opened by a search, only by their key.
    if (!expanded.contains(item.item.itemId))
        return;
    for (int v = 0; v < item.variantGroups.size(); ++v) {
        rows.append({Kind::Variant, s, i, v, -1});
        appendVariantChildren(rows, source, s, i, v);
    }
}

void CollectionTreeModel::appendVariantChildren(QList<Row> &rows, const Source &source, int s, int i, int v) const
{
    const VariantGroup &variant = source.group()->setGroups.at(s).itemGroups.at(i).variantGroups.at(v);
    ExpansionLookup expanded(source.expandedKeys, m_keyBuffer);
    // The key holds only the variant's id, so a variant listed under several items opens and
    // closes under all of them together.
    if (!expanded.contains(u"v:", variant.variant.variantId))
        return;
    // p is a position in variant.rows, not in the pin list; pinOf() does the second step.
    for (int p = 0; p < variant.rows.size(); ++p)
        rows.append({Kind::Asset, s, i, v, p});
}

// Picks the append function for the row's level. applyExpansion() relies on it giving the same
// rows that buildRows() would place under that row.
void CollectionTreeModel::appendChildren(QList<Row> &rows, const Source &source, const Row &row) const
{
    switch (row.kind) {
    case Kind::Set:
        appendSetChildren(rows, source, row.set);
        break;
    case Kind::Item:
        appendItemChildren(rows, source, row.set, row.item);
        break;
    case Kind::Variant:
        appendVariantChildren(rows, source, row.set, row.item, row.variant);
        break;
    case Kind::Asset:
        break;
    }
}

QList<CollectionTreeModel::Row> CollectionTreeModel::buildRows(const Source &source) const
{
    QList<Row> rows;
    if (!source.group())
        return rows;
    // The present row count serves as a size estimate; a wrong one costs only memory or a
    // reallocation.
    rows.reserve(m_rows.size());
    const QList<SetGroup> &sets = source.group()->setGroups;
    // The positions have to come in ascending order, or rowOf() would miss rows.
    for (int s : filteredSetGroups(sets, source.search)) {
        rows.append({Kind::Set, s, -1, -1, -1});
        appendSetChildren(rows, source, s);
    }
    return rows;
}

// Finds the position of a shown row, or -1 if it is hidden or filtered out. The -1 in unused
// levels sorts a header before its children: set 2 is (2, -1, -1, -1), ahead of its first item (2,
// 0, -1, -1).
int CollectionTreeModel::rowOf(const Row &row) const
{
    const auto found = std::lower_bound(m_rows.cbegin(), m_rows.cend(), row);
    // lower_bound gives the first row that is not smaller, which may be a different one, so
    // equality is tested as well.
    return found != m_rows.cend() && *found == row ? int(found - m_rows.cbegin()) : -1;
}

void CollectionTreeModel::resetSource(const Source &source)
{
    beginResetModel();
    m_source = source;
    // The index views id strings inside the old groups and must not outlive them.
    m_keyIndex.reset();
    m_rows = buildRows(source);
    endResetModel();
}

void CollectionTreeModel::relayout(const Source &source)
{
    // The new rows are built from the argument while m_rows still holds the old ones, since the
    // two lists are compared below.
    QList<Row> next = buildRows(source);
    m_source = source;
    m_keyIndex.reset();
    // A toggle or a search change inserts or removes one run of rows: keep the common head and
    // tail so the view keeps its delegates and its scroll position.
    qsizetype head = 0;
    const qsizetype oldSize = m_rows.size();
    const qsizetype newSize = next.size();
    // Example: old rows A B C and new rows A B X Y C give head 2 and tail 1, so nothing is removed
    // and two rows are inserted at 2. With several separate changes the whole middle is replaced:
    // A B C D E to A C E removes B, C and D, then inserts C again.
    while (head < oldSize && head < newSize && m_rows.at(head) == next.at(head))
        ++head;
    qsizetype tail = 0;
    // The tail may not reach into the head. For two equal lists the head already covers
    // everything, and without this bound the tail would count the rows twice and make the middle
    // negative.
    while (tail < oldSize - head && tail < newSize - head
           && m_rows.at(oldSize - 1 - tail) == next.at(newSize - 1 - tail))
        ++tail;
    const qsizetype oldMiddle = oldSize - head - tail;
    const qsizetype newMiddle = newSize - head - tail;
    if (oldMiddle > 0) {
        // Views require m_rows to change strictly between the begin and end calls, with the
        // announced range matching the change exactly.
        beginRemoveRows({}, int(head), int(head + oldMiddle - 1));
        m_rows.remove(head, oldMiddle);
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, int(head), int(head + newMiddle - 1));
        // Opens the gap with placeholder rows in one move, then fills it before endInsertRows()
        // lets the view read them.
        m_rows.insert(head, newMiddle, Row{});
        for (qsizetype k = 0; k < newMiddle; ++k)
            m_rows[head + k] = next.at(head + k);
        endInsertRows();
    }
    // Expansion flags (and search-driven looks) of the rows that stayed.
    refreshAll();
}

// Adds one entry to the three parallel vectors, and to the table if the id is new. The table keeps
// only the first entry of each id; the others are reached through next.
void CollectionTreeModel::KeyIndex::add(IdTable &table, QStringView id, const Row &row)
{
    // Chained in drawing order: a new row goes to the end of its id's chain.
    const int at = int(rows.size());
    rows.push_back(row);
    next.push_back(-1);
    last.push_back(at);
    const auto found = table.constFind(id);
    if (found == table.cend()) {
        table.insert(id, at);
        return;
    }
    const int first = found.value();
    // Links the new entry behind the chain's current last one. For an id at entries 0, 4 and 7
    // this leaves next[0] = 4, next[4] = 7 and last[0] = 7. Only the first entry's last is kept up
    // to date.
    next[size_t(last[size_t(first)])] = at;
    last[size_t(first)] = at;
}

QList<CollectionTreeModel::Row> CollectionTreeModel::rowsWithKey(const QString &key) const
{
    // Built on the first toggle after the groups change: one lookup per toggle instead of a walk
    // over every group (expanding a whale's rows one by one would be quadratic). The tables view
    // the groups' own ids.
    const FandomGroup *group = m_source.group();
    if (!group)
        return {};
    // Stays valid until resetSource() or relayout() drops it; applyExpansion() leaves the groups
    // alone and can reuse it.
    if (!m_keyIndex) {
        m_keyIndex = std::make_unique<KeyIndex>();
        const QList<SetGroup> &sets = group->setGroups;
        for (int s = 0; s < sets.size(); ++s) {
            const SetGroup &set = sets.at(s);
            m_keyIndex->add(m_keyIndex->sets, set.set.id, {Kind::Set, s, -1, -1, -1});
            for (int i = 0; i < set.itemGroups.size(); ++i) {
                const ItemGroup &item = set.itemGroups.at(i);
                m_keyIndex->add(m_keyIndex->items, item.item.itemId, {Kind::Item, s, i, -1, -1});
                for (int v = 0; v < item.variantGroups.size(); ++v)
                    m_keyIndex->add(m_keyIndex->variants, item.variantGroups.at(v).variant.variantId,
                                    {Kind::Variant, s, i, v, -1});
            }
        }
    }
    // A key names a set ("s:" + id), a variant ("v:" + id) or an item (its id as it is); an item
    // id that starts like a prefix names both, as the expansion flags read it.
    QList<Row> rows;
    const auto collect = [&](const IdTable &table, QStringView id) {
        // An unknown id yields -1, the same value that ends a chain, so the loop then does
        // nothing.
        for (int at = table.value(id, -1); at >= 0; at = m_keyIndex->next[size_t(at)])
            rows.append(m_keyIndex->rows[size_t(at)]);
    };
    // For the key "s:7" this collects the sets with id "7", and the item lookup below adds any
    // item whose id is literally "s:7".
    if (key.startsWith(u"s:"))
        collect(m_keyIndex->sets, QStringView(key).mid(2));
    if (key.startsWith(u"v:"))
        collect(m_keyIndex->variants, QStringView(key).mid(2));
    collect(m_keyIndex->items, key);
    // Each chain is already in order, but results from two tables may interleave, and
    // applyExpansion() walks them backwards.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Brings the rows under a toggled key in line with the expansion set. The owner must have changed
// that set before the call, because it is only read here. Opening and closing take the same path:
// whatever is below the row goes, and whatever should be there is inserted.
void CollectionTreeModel::applyExpansion(const QString &key)
{
    if (!m_source.group())
        return;
    const QList<Row> heads = rowsWithKey(key);
    // From the last row up, so the positions of the rows before stay put.
    for (auto head = heads.crbegin(); head != heads.crend(); ++head) {
        // A row with this key may be hidden under a closed parent. It needs no work now, since its
        // state is read when the parent opens.
        const int r = rowOf(*head);
        if (r < 0)
            continue;
        // Tells whether a row lies under the head by comparing positions down to the head's level.
        // Ascending order puts all such rows directly after the head in one run, so the scan can
        // stop at the first mismatch.
        const auto below = [&](const Row &row) {
            switch (head->kind) {
            case Kind::Set:
                return row.set == head->set;
            case Kind::Item:
                return row.set == head->set && row.item == head->item;
            case Kind::Variant:
                return row.set == head->set && row.item == head->item && row.variant == head->variant;
            case Kind::Asset:
                break;
            }
            return false;
        };
        qsizetype end = r + 1;
        while (end < m_rows.size() && below(m_rows.at(end)))
            ++end;
        QList<Row> children;
        appendChildren(children, m_source, *head);
        // Example: a head at 4 with three rows below gives end 8, so rows 5 to 7 are removed. Two
        // new children would then take 5 and 6.
        if (end > r + 1) {
            beginRemoveRows({}, r + 1, int(end - 1));
            m_rows.remove(r + 1, end - r - 1);
            endRemoveRows();
        }
        if (!children.isEmpty()) {
            beginInsertRows({}, r + 1, int(r + children.size()));
            m_rows.insert(r + 1, children.size(), Row{});
            std::copy(children.cbegin(), children.cend(), m_rows.begin() + r + 1);
            endInsertRows();
        }
        // The head kept its position, as only rows after it moved. Naming the one role spares the
        // view from reading the others again.
        emit dataChanged(index(r), index(r), {ExpandedRole});
    }
}

void CollectionTreeModel::refreshAll()
{
    // With no rows there is no valid index to report.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

// An asset's change also alters the totals of its variant, item and set, so all four levels are
// looked up for each location.
void CollectionTreeModel::refreshLocations(const QList<GroupLocation> &locations)
{
    // A set of positions, so a parent shared by several changed assets is reported once: two
    // assets of one variant give at most five rows, not eight.
    QSet<int> changed;
    for (const GroupLocation &at : locations) {
        if (at.fandom != m_source.fandomPosition)
            continue;
        const Row candidates[] = {{Kind::Set, at.set, -1, -1, -1},
                                  {Kind::Item, at.set, at.item, -1, -1},
                                  {Kind::Variant, at.set, at.item, at.variant, -1},
                                  {Kind::Asset, at.set, at.item, at.variant, at.pin}};
        for (const Row &row : candidates) {
            const int found = rowOf(row);
            // Rows that are not shown need no signal; they read current values when they appear.
            if (found >= 0)
                changed.insert(found);
        }
    }
    for (int r : std::as_const(changed))
        emit dataChanged(index(r), index(r));
}

// Checks from the outermost level inward, since each position can be tested only once the level
// above it is known to exist.
bool CollectionTreeModel::rowValid(const Row &row) const
{
    // The groups can be rebuilt (a getter of the controller builds them on demand) before this
    // model is reset; until then a view may still ask for rows that no longer exist.
    const FandomGroup *group = m_source.group();
    if (!group || row.set < 0 || row.set >= group->setGroups.size())
        return false;
    if (row.kind == Kind::Set)
        return true;
    const SetGroup &set = group->setGroups.at(row.set);
    if (row.item < 0 || row.item >= set.itemGroups.size())
        return false;
    if (row.kind == Kind::Item)
        return true;
    const ItemGroup &item = set.itemGroups.at(row.item);
    if (row.variant < 0 || row.variant >= item.variantGroups.size())
        return false;
    if (row.kind == Kind::Variant)
        return true;
    const QList<int> &rows = item.variantGroups.at(row.variant).rows;
    // Both steps are checked: the position in the variant's list, and the pin position stored
    // there. Without a pin list the size is 0, so no asset row is valid.
    return row.pin >= 0 && row.pin < rows.size() && rows.at(row.pin) < pinRows(m_source).size();
}

// Expects a row that passed rowValid(). The pointer leads into the groups and must not be kept
// past a rebuild; assets have no stats and give null.
const PinStats *CollectionTreeModel::statsOf(const Row &row) const
{
    const SetGroup &set = m_source.group()->setGroups.at(row.set);
    switch (row.kind) {
    case Kind::Set:
        return &set.stats;
    case Kind::Item:
        return &set.itemGroups.at(row.item).stats;
    case Kind::Variant:
        return &set.itemGroups.at(row.item).variantGroups.at(row.variant).stats;
    case Kind::Asset:
        break;
    }
    return nullptr;
}

const Pin *CollectionTreeModel::pinOf(const Row &row) const
{
    if (row.kind != Kind::Asset)
        return nullptr;
    const VariantGroup &variant = m_source.group()->setGroups.at(row.set).itemGroups.at(row.item).variantGroups.at(row.variant);
    // Two steps: if variant.rows holds 5 and 9, a row with pin 1 shows pin 9 of the full list.
    return &pinRows(m_source).at(variant.rows.at(row.pin));
}

// The counterpart of rowsWithKey(): the prefixes here and there must match, or a toggled row would
// not be found again.
QString CollectionTreeModel::expansionKey(const Row &row) const
{
    const SetGroup &set = m_source.group()->setGroups.at(row.set);
    switch (row.kind) {
    case Kind::Set:
        return QStringLiteral("s:") + set.set.id;
    case Kind::Item:
        return set.itemGroups.at(row.item).item.itemId;
    case Kind::Variant:
        return QStringLiteral("v:") + set.itemGroups.at(row.item).variantGroups.at(row.variant).variant.variantId;
    case Kind::Asset:
        break;
    }
    return {};
}

// Has to agree with the conditions in the append functions, otherwise the arrow would contradict
// the rows shown below it.
bool CollectionTreeModel::isExpanded(const Row &row) const
{
    if (row.kind == Kind::Asset)
        return false;
    if (row.kind == Kind::Set && !m_source.search.isEmpty())
        return true;
    return m_source.expandedKeys && m_source.expandedKeys->contains(expansionKey(row));
}

QVariant CollectionTreeModel::data(const QModelIndex &index, int role) const
{
    // checkIndex() rejects indexes of another model or beyond the row count before m_rows is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_source.group())
        return {};
    const Row &row = m_rows.at(index.row());
    if (!rowValid(row))
        return {};
    const SetGroup &set = m_source.group()->setGroups.at(row.set);

    if (row.kind == Kind::Asset) {
        const Pin &pin = *pinOf(row);
        // In-flight state is looked up by pin key on each read, so a change shows only after a
        // refresh signal makes the view ask again.
        const bool inFlight = m_source.inFlightKeys && m_source.inFlightKeys->contains(pin.pinKey());
        switch (role) {
        case KindRole:
            return int(Kind::Asset);
        case DepthRole:
            return 3;
        case KeyRole:
            return pin.pinKey();
        case TitleRole:
        case FileNameRole:
            return assetFileName(pin.assetUrl);
        case ImageUrlRole:
            return pin.assetUrl;
        case CidRole:
            return pin.cid;
        case TruncatedCidRole:
            return truncatedCid(pin.cid);
        case PinStatusRole:
            return pinStatusName(pin.status);
        case StatusKindRole:
            return assetLook(pin.status, inFlight).kind;
        case PinStatusLabelRole:
        case StatusLabelRole:
            return assetLook(pin.status, inFlight).label;
        case PinStatusColorRole:
        case StatusForegroundRole:
            return assetLook(pin.status, inFlight).color;
        case ErrorMessageRole:
            // The fallback is given for an asset of any status without a message, so the status
            // has to be read from its own role.
            return pin.errorMessage.value_or(tr("No error details recorded."));
        case SourceTextRole:
            return sourceText(pin);
        case GatewayUrlRole:
            // The parts are joined as they are, so the base should carry no trailing slash. An
            // asset without a CID has no link.
            return pin.cid.isEmpty() ? QString() : m_gatewayUrl + QStringLiteral("/ipfs/") + pin.cid;
        case InFlightRole:
        case AnyInFlightRole:
            return inFlight;
        case HasPinActionRole:
            return pin.status != PinStatus::pinned;
        case HasUnpinActionRole:
            return pin.status == PinStatus::pinned;
        case ExpandedRole:
            return false;
        // An asset answers the count and progress roles as a group of one, so it is either 0 or 1
        // pinned.
        case TotalCountRole:
            return 1;
        case PinnedCountRole:
            return pin.status == PinStatus::pinned ? 1 : 0;
        case ErrorCountRole:
            return pin.status == PinStatus::error ? 1 : 0;
        case ProgressRole:
            return pin.status == PinStatus::pinned ? 1.0 : 0.0;
        default:
            return {};
        }
    }

    // Only sets, items and variants get here, so statsOf() is not null.
    const PinStats &stats = *statsOf(row);
    switch (role) {
    case KindRole:
        return int(row.kind);
    case DepthRole:
        return row.kind == Kind::Set ? 0 : row.kind == Kind::Item ? 1 : 2;
    case KeyRole:
        return expansionKey(row);
    case TitleRole:
        if (row.kind == Kind::Set)
            return set.set.title;
        if (row.kind == Kind::Item)
            return set.itemGroups.at(row.item).item.title;
        return set.itemGroups.at(row.item).variantGroups.at(row.variant).variant.title;
    case SubtitleRole:
        if (row.kind == Kind::Set)
            return tr("%n assets", nullptr, stats.totalCount);
        // The two-argument arg() fills both places in one pass, so a percent sign inside a
        // translated part is not taken for a placeholder.
        if (row.kind == Kind::Item)
            //: An item's subtitle: "3 variants · 12 assets"
            return tr("%1 · %2").arg(tr("%n variants", nullptr, int(set.itemGroups.at(row.item).variantGroups.size())),
                                     tr("%n assets", nullptr, stats.totalCount));
        return QString();
    case TotalCountRole:
        return stats.totalCount;
    case PinnedCountRole:
        return stats.pinnedCount;
    case ErrorCountRole:
        return stats.errorCount;
    case AnyInFlightRole:
    case InFlightRole:
        return stats.anyInFlight();
    case StatusLabelRole:
        return stats.statusLabel();
    case StatusBackgroundRole:
        return statusColors(stats.status()).background;
    case StatusForegroundRole:
        return statusColors(stats.status()).foreground;
    case StatusKindRole:
        return statusKind(stats.status());
    case ProgressRole:
        return stats.progress();
    case CounterTextRole:
        return row.kind == Kind::Set ? tr("%1 pinned").arg(stats.counterText()) : stats.counterText();
    case InitialsRole:
        return row.kind == Kind::Item ? itemInitials(set.itemGroups.at(row.item).item.title) : QString();
    case ImageUrlRole:
        if (row.kind == Kind::Item) {
            // The list may be empty and its first image may lack a URL; both cases end in an empty
            // string.
            const auto &front = set.itemGroups.at(row.item).item.contentFront;
            return front.isEmpty() ? QString() : front.first().imageUrl.value_or(QString());
        }
        if (row.kind == Kind::Variant)
            return set.itemGroups.at(row.item).variantGroups.at(row.variant).variant.imageUrl.value_or(QString());
        return QString();
    case HasPinActionRole:
        // 3 pinned of 5 offers the action; 5 of 5 does not, nor does an empty group with 0 of 0.
        return stats.pinnedCount < stats.totalCount;
    case HasUnpinActionRole:
        // Groups offer no unpinning, in line with unpinRow(), which acts on assets only.
        return false;
    case ExpandedRole:
        return isExpanded(row);
    default:
        return {};
    }
}

QList<Pin> CollectionTreeModel::pinnableRows(int r) const
{
    QList<Pin> rows;
    // The position comes from outside, so both its range and the row's place in the groups are
    // checked before use.
    if (r < 0 || r >= m_rows.size() || !rowValid(m_rows.at(r)))
        return rows;
    const Row &row = m_rows.at(r);
    if (row.kind == Kind::Asset) {
        const Pin &pin = *pinOf(row);
        if (pin.status != PinStatus::pinned)
            rows.append(pin);
        return rows;
    }
    const SetGroup &set = m_source.group()->setGroups.at(row.set);
    // Each asset once: an item's own rows sit in every variant group, a variant's under every
    // item that owns it.
    const QList<Pin> &pins = pinRows(m_source);
    // Sets and items go through distinctPins() so that an asset reached along several paths is
    // requested once.
    const QList<Pin> candidates = row.kind == Kind::Set    ? distinctPins(set, pins)
                                  : row.kind == Kind::Item ? distinctPins(set.itemGroups.at(row.item), pins)
                                                           : pinsOf(set.itemGroups.at(row.item).variantGroups.at(row.variant), pins);
    for (const Pin &pin : candidates) {
        if (pin.status != PinStatus::pinned)
            rows.append(pin);
    }
    return rows;
}

void CollectionTreeModel::pinRow(int row)
{
    // The list holds its own pins, so a slot may change the model while handling the signal.
    QList<Pin> rows = pinnableRows(row);
    if (!rows.isEmpty())
        emit pinRequested(rows);
}

void CollectionTreeModel::unpinRow(int row)
{
    if (row < 0 || row >= m_rows.size() || !rowValid(m_rows.at(row)))
        return;
    // Null for set, item and variant rows, which are therefore ignored.
    const Pin *pin = pinOf(m_rows.at(row));
    if (pin && pin->status == PinStatus::pinned)
        emit unpinRequested(*pin);
}

void CollectionTreeModel::toggleRow(int row)
{
    if (row < 0 || row >= m_rows.size() || !rowValid(m_rows.at(row)))
        return;
    const Row &at = m_rows.at(row);
    // The key is made before the signal goes out and the row reference is not used afterwards, so
    // a connected slot may rebuild m_rows at once.
    if (at.kind != Kind::Asset)
        emit toggleRequested(expansionKey(at));
}

}  // namespace kolvex
