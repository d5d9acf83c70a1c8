#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

namespace kolvex {

// One fandom in the sidebar: a project with at least one owned print.
struct FandomCard {
    int projectIndex = 0;
    QString projectId;
    QString name;
    QColor accent;
    int setCount = 0;
    int itemCount = 0;  // distinct items owned
    int pinned = 0;
    int total = 0;
    int errors = 0;
    bool selected = false;
    QString skipped;  // documents of the fandom that could not be read; empty when none

    double progress() const { return total == 0 ? 0.0 : double(pinned) / total; }
    bool operator==(const FandomCard &) const = default;
};

// The sidebar's fandom cards, in project order. update() changes only what differs: a card that
// comes or goes is inserted or removed, a card whose figures changed reports dataChanged for its
// own row, so a pin progress redraws one card and not the list.
class FandomCardsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ProjectIndexRole = Qt::UserRole + 1,  // int: the project's position among the feeds
        ProjectIdRole,                        // QString
        NameRole,                             // QString: the fandom's display name
        AccentRole,                           // QColor: the fandom's accent
        SetCountRole,                         // int: sets of the project
        ItemCountRole,                        // int: distinct items owned
        PinnedRole,                           // int: pinned asset rows
        TotalRole,                            // int: asset rows
        ErrorsRole,                           // int: failed asset rows
        ProgressRole,                         // double: pinned / total, 0 when empty
        SelectedRole,                         // bool: the fandom shown
        SkippedRole,                          // QString: what could not be read, "" when all was
    };
    Q_ENUM(Role)

    explicit FandomCardsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<FandomCard> &cards() const { return m_cards; }
    // cards: ascending projectIndex, each index at most once.
    void update(const QList<FandomCard> &cards);

private:
    static QList<int> changedRoles(const FandomCard &was, const FandomCard &now);

    QList<FandomCard> m_cards;
};

}  // namespace kolvex
