/*
 * Serves a flat list of cards to a view and turns each full list handed to update() into row
 * signals. Cards whose projectIndex is gone are removed first, then the new list is walked and its
 * cards are inserted or replaced, so the stored list ends up equal to the given one. projectIndex
 * identifies a card; a change of another field is a change in place, narrowed by changedRoles() to
 * what a view has to reread.
 */
#include "dashboard/fandom_cards_model.h"

namespace kolvex {

FandomCardsModel::FandomCardsModel(QObject *parent) : QAbstractListModel(parent) {}

int FandomCardsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which would be a card, has no rows.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QHash<int, QByteArray> FandomCardsModel::roleNames() const
{
    return {
        {ProjectIndexRole, "projectIndex"}, {ProjectIdRole, "projectId"}, {NameRole, "name"},
        {AccentRole, "accent"},             {SetCountRole, "setCount"},   {ItemCountRole, "itemCount"},
        {PinnedRole, "pinned"},             {TotalRole, "total"},         {ErrorsRole, "errors"},
        {ProgressRole, "progress"},         {SelectedRole, "selected"}, {SkippedRole, "skipped"},
    };
}

QVariant FandomCardsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FandomCard &card = m_cards.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return card.name;
    case ProjectIndexRole:
        return card.projectIndex;
    case ProjectIdRole:
        return card.projectId;
    case AccentRole:
        return card.accent;
    case SetCountRole:
        return card.setCount;
    case ItemCountRole:
        return card.itemCount;
    case PinnedRole:
        return card.pinned;
    case TotalRole:
        return card.total;
    case ErrorsRole:
        return card.errors;
    case ProgressRole:
        return card.progress();
    case SelectedRole:
        return card.selected;
    case SkippedRole:
        return card.skipped;
    default:
        return {};
    }
}

// Only the roles that differ: a pin's progress re-evaluates the card's figures, not its name,
// accent and notes.
QList<int> FandomCardsModel::changedRoles(const FandomCard &was, const FandomCard &now)
{
    QList<int> roles;
    auto note = [&roles](bool differs, std::initializer_list<int> named) {
        if (differs)
            roles.append(named);
    };
    note(was.projectId != now.projectId, {ProjectIdRole});
    // data() answers both roles from the name, so they are reported together.
    note(was.name != now.name, {NameRole, Qt::DisplayRole});
    note(was.accent != now.accent, {AccentRole});
    note(was.setCount != now.setCount, {SetCountRole});
    note(was.itemCount != now.itemCount, {ItemCountRole});
    note(was.pinned != now.pinned, {PinnedRole});
    note(was.total != now.total, {TotalRole});
    note(was.errors != now.errors, {ErrorsRole});
    // Progress can stay equal while both of its parts change: 1 of 2 and 2 of 4 are both 0.5.
    note(was.progress() != now.progress(), {ProgressRole});
    note(was.selected != now.selected, {SelectedRole});
    note(was.skipped != now.skipped, {SkippedRole});
    return roles;
}

void FandomCardsModel::update(const QList<FandomCard> &cards)
{
    // Cards that went: removed from the back, so the rows before stay where they are.
    for (int row = int(m_cards.size()) - 1; row >= 0; --row) {
        const int project = m_cards.at(row).projectIndex;
        const bool kept = std::any_of(cards.begin(), cards.end(),
                                      [project](const FandomCard &c) { return c.projectIndex == project; });
        if (kept)
            continue;
        beginRemoveRows({}, row, row);
        m_cards.removeAt(row);
        endRemoveRows();
    }
    // Both lists are in project order now: walk them together, inserting the new cards and
    // reporting the changed ones row by row.
    for (int row = 0; row < int(cards.size()); ++row) {
        const FandomCard &card = cards.at(row);
        // With projects 0 and 3 stored and 0, 2, 3 given, row 1 holds 3 instead of 2, so 2 is
        // inserted there and 3 moves to row 2, where the next pass finds it.
        if (row >= m_cards.size() || m_cards.at(row).projectIndex != card.projectIndex) {
            beginInsertRows({}, row, row);
            m_cards.insert(row, card);
            endInsertRows();
        } else if (m_cards.at(row) != card) {
            // The roles need the old card, so they are taken before it is overwritten; the new one
            // is stored before the signal, since a view may call data() from within it.
            const QList<int> roles = changedRoles(m_cards.at(row), card);
            m_cards[row] = card;
            const QModelIndex at = index(row);
            emit dataChanged(at, at, roles);
        }
    }
}

}  // namespace kolvex
