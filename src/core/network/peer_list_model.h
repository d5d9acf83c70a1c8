#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace kolvex {

// The peers the collector added, in the order added, each with what the node says of it.
class PeerListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum class State { Connecting, Connected, NotReachable };
    Q_ENUM(State)

    enum Role {
        AddressRole = Qt::UserRole + 1,  // the whole multiaddr
        PeerIdRole,
        StateRole,                       // State, as its number ("peerState": Item has a "state")
        StateTextRole,                   // "Connected", "Not reachable", "Connecting…"
    };

    struct Row {
        QString address;
        QString peerId;
        State state = State::Connecting;
    };

    using QAbstractListModel::QAbstractListModel;

    static QString stateText(State state);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    bool contains(const QString &peerId) const { return indexOf(peerId) >= 0; }
    int connectedCount() const;

    void setRows(QList<Row> rows);
    void append(Row row);
    void removePeer(const QString &peerId);
    void setState(const QString &peerId, State state);

signals:
    void countChanged();
    // A row's state changed (or rows came or went).
    void statesChanged();

private:
    int indexOf(const QString &peerId) const;

    QList<Row> m_rows;
};

}  // namespace kolvex
