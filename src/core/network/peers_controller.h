#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>

#include "network/peer_list_model.h"

class QTimer;
class QJsonArray;
class QJsonValue;

namespace kolvex {

class KuboService;

// The Peers and This device pages of Preferences: the peers the collector added (kept in the
// app's settings, written to the node's Peering.Peers where the node has that feature, and
// dialled at once and at every daemon start), their states from the node's connections, and
// this node's own peer ID and addresses for adding it on another computer.
class PeersController : public QObject {
    Q_OBJECT
    Q_PROPERTY(kolvex::PeerListModel *peers READ peers CONSTANT)
    Q_PROPERTY(QString devicePeerId READ devicePeerId NOTIFY deviceChanged)
    Q_PROPERTY(QStringList deviceAddresses READ deviceAddresses NOTIFY deviceChanged)
    // Why the device's identity is not shown (the daemon is not running, the node lacks `id`).
    Q_PROPERTY(QString deviceProblem READ deviceProblem NOTIFY deviceChanged)
    // Why the last Add wrote nothing; empty after an Add that worked.
    Q_PROPERTY(QString addProblem READ addProblem NOTIFY addProblemChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY addingChanged)
    // What the node cannot do with the peers itself (no peering in its configuration).
    Q_PROPERTY(QString nodeNote READ nodeNote NOTIFY nodeNoteChanged)
    Q_PROPERTY(int connectedCount READ connectedCount NOTIFY connectedCountChanged)

public:
    explicit PeersController(KuboService *kubo, std::chrono::milliseconds refreshInterval = std::chrono::seconds(3),
                             QObject *parent = nullptr);

    PeerListModel *peers() const { return m_model; }
    QString devicePeerId() const { return m_devicePeerId; }
    QStringList deviceAddresses() const { return m_deviceAddresses; }
    QString deviceProblem() const { return m_deviceProblem; }
    QString addProblem() const { return m_addProblem; }
    bool adding() const { return m_adding; }
    QString nodeNote() const { return m_nodeNote; }
    int connectedCount() const { return m_model->connectedCount(); }

    // Checks the text, dials the peer and, once connected, keeps it: in the settings and in the
    // node's Peering.Peers. A text that is no peer address, a peer already listed, or one that
    // cannot be reached writes nothing and says why in addProblem. True when the peer was kept.
    QCoro::Task<bool> addPeer(QString text);
    QCoro::Task<> removePeer(QString peerId);
    // Each listed peer's state from the node's connections.
    QCoro::Task<> refreshStates();
    QCoro::Task<> refreshDevice();
    // Puts every saved peer into the node's Peering.Peers and dials each: run at every daemon
    // start, since a node without peering (or a re-initialised one) does not dial them itself.
    QCoro::Task<> connectSaved();

public slots:
    void add(const QString &text);
    void remove(const QString &peerId);
    void refresh();
    // While Preferences is open, the states and the device are read again every refresh interval.
    void setWatching(bool on);

signals:
    void deviceChanged();
    void addProblemChanged();
    void addingChanged();
    void nodeNoteChanged();
    void connectedCountChanged();

private:
    bool daemonReady() const;
    void setAddProblem(const QString &text);
    void setAdding(bool on);
    void setNodeNote(const QString &text);
    void setDevice(const QString &peerId, const QStringList &addresses, const QString &problem);
    void followDaemon();
    // Rewrites the node's Peering.Peers through change; a node without a Peering section gets
    // nothing and the note says so.
    QCoro::Task<> writePeering(std::function<QJsonArray(const QJsonValue &)> change);
    // Dials one peer; the row's state follows. False when it could not be reached.
    QCoro::Task<bool> dial(QString address, QString peerId);

    KuboService *m_kubo;
    PeerListModel *m_model;
    QTimer *m_refreshTimer;
    QString m_devicePeerId;
    QStringList m_deviceAddresses;
    QString m_deviceProblem;
    QString m_addProblem;
    bool m_adding = false;
    QString m_nodeNote;
    bool m_wasReady = false;
};

}  // namespace kolvex
