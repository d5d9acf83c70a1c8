#include "network/peer_list_model.h"

#include <QCoreApplication>

#include <algorithm>

namespace kolvex {

QString PeerListModel::stateText(State state)
{
    switch (state) {
    case State::Connected: return QCoreApplication::translate("PeerListModel", "Connected");
    case State::NotReachable: return QCoreApplication::translate("PeerListModel", "Not reachable");
    case State::Connecting: break;
    }
    return QCoreApplication::translate("PeerListModel", "Connecting…");
}

int PeerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PeerListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case AddressRole: return row.address;
    case PeerIdRole: return row.peerId;
    case StateRole: return int(row.state);
    case StateTextRole: return stateText(row.state);
    default: return {};
    }
}

QHash<int, QByteArray> PeerListModel::roleNames() const
{
    return {{AddressRole, "address"}, {PeerIdRole, "peerId"}, {StateRole, "peerState"}, {StateTextRole, "stateText"}};
}

int PeerListModel::connectedCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row &r) { return r.state == State::Connected; }));
}

int PeerListModel::indexOf(const QString &peerId) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].peerId == peerId)
            return int(i);
    return -1;
}

void PeerListModel::setRows(QList<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    emit countChanged();
    emit statesChanged();
}

void PeerListModel::append(Row row)
{
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append(std::move(row));
    endInsertRows();
    emit countChanged();
    emit statesChanged();
}

void PeerListModel::removePeer(const QString &peerId)
{
    const int i = indexOf(peerId);
    if (i < 0)
        return;
    beginRemoveRows({}, i, i);
    m_rows.removeAt(i);
    endRemoveRows();
    emit countChanged();
    emit statesChanged();
}

void PeerListModel::setState(const QString &peerId, State state)
{
    const int i = indexOf(peerId);
    if (i < 0 || m_rows[i].state == state)
        return;
    m_rows[i].state = state;
    const QModelIndex at = index(i);
    emit dataChanged(at, at, {StateRole, StateTextRole});
    emit statesChanged();
}

}  // namespace kolvex
