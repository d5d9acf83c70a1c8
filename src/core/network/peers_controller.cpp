#include "network/peers_controller.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "ipfs/kubo_service.h"
#include "ipfs/node_api.h"
#include "network/multiaddr.h"
#include "network/network_settings.h"
#include "network/peering_config.h"
#include "util/logging.h"

namespace kolvex {
namespace {

// A dial gives up well before a collector gives up on the Add button.
const net::Limits kDialLimits{std::chrono::seconds(3), std::chrono::seconds(30), std::chrono::seconds(30)};

// The node's own words where it answered, else the HTTP layer's.
QString failureText(const std::exception &e)
{
    if (const auto *node = dynamic_cast<const NodeError *>(&e); node && !node->details().nodeMessage.isEmpty())
        return node->details().nodeMessage;
    return QString::fromUtf8(e.what());
}

QString notRunningText()
{
    return QCoreApplication::translate("kolvex::PeersController", "The IPFS daemon is not running.");
}

}  // namespace

PeersController::PeersController(KuboService *kubo, std::chrono::milliseconds refreshInterval, QObject *parent)
    : QObject(parent), m_kubo(kubo), m_model(new PeerListModel(this)), m_refreshTimer(new QTimer(this))
{
    QList<PeerListModel::Row> rows;
    for (const QString &address : NetworkSettings().peers()) {
        const auto check = checkPeerAddress(address);
        if (check.peer)
            rows.append({check.peer->address, check.peer->peerId, PeerListModel::State::NotReachable});
    }
    m_model->setRows(rows);
    m_deviceProblem = notRunningText();
    connect(m_model, &PeerListModel::statesChanged, this, &PeersController::connectedCountChanged);
    m_refreshTimer->setInterval(refreshInterval);
    connect(m_refreshTimer, &QTimer::timeout, this, &PeersController::refresh);
    connect(m_kubo, &KuboService::changed, this, &PeersController::followDaemon);
    connect(m_kubo, &KuboService::becameReady, this, [this] { connectSaved(); });
}

bool PeersController::daemonReady() const
{
    return m_kubo->status() == KuboStatus::Ready;
}

void PeersController::followDaemon()
{
    const bool ready = daemonReady();
    if (ready == m_wasReady)
        return;
    m_wasReady = ready;
    if (ready)
        return;  // becameReady dials the peers
    setDevice(QString(), {}, notRunningText());
    for (const auto &row : m_model->rows())
        m_model->setState(row.peerId, PeerListModel::State::NotReachable);
}

void PeersController::setAddProblem(const QString &text)
{
    if (m_addProblem == text)
        return;
    m_addProblem = text;
    emit addProblemChanged();
}

void PeersController::setAdding(bool on)
{
    if (m_adding == on)
        return;
    m_adding = on;
    emit addingChanged();
}

void PeersController::setNodeNote(const QString &text)
{
    if (m_nodeNote == text)
        return;
    m_nodeNote = text;
    emit nodeNoteChanged();
}

void PeersController::setDevice(const QString &peerId, const QStringList &addresses, const QString &problem)
{
    if (m_devicePeerId == peerId && m_deviceAddresses == addresses && m_deviceProblem == problem)
        return;
    m_devicePeerId = peerId;
    m_deviceAddresses = addresses;
    m_deviceProblem = problem;
    emit deviceChanged();
}

void PeersController::add(const QString &text) { addPeer(text); }
void PeersController::remove(const QString &peerId) { removePeer(peerId); }

void PeersController::refresh()
{
    [](QPointer<PeersController> self) -> QCoro::Task<> {
        co_await self->refreshDevice();
        if (self)
            co_await self->refreshStates();
    }(this);
}

void PeersController::setWatching(bool on)
{
    if (on == m_refreshTimer->isActive())
        return;
    if (on) {
        refresh();
        m_refreshTimer->start();
    } else {
        m_refreshTimer->stop();
    }
}

QCoro::Task<bool> PeersController::addPeer(QString text)
{
    QPointer<PeersController> self(this);
    if (m_adding)
        co_return false;
    const auto check = checkPeerAddress(text);
    if (!check.peer) {
        setAddProblem(check.problem);
        co_return false;
    }
    const PeerAddress peer = *check.peer;
    if (m_model->contains(peer.peerId)) {
        setAddProblem(tr("This peer is already in the list."));
        co_return false;
    }
    if (peer.peerId == m_devicePeerId) {
        setAddProblem(tr("That is this device's own address: add it on your other computer."));
        co_return false;
    }
    if (!daemonReady()) {
        setAddProblem(tr("The IPFS daemon is not running: start it, then add the peer."));
        co_return false;
    }
    setAddProblem(QString());
    setAdding(true);
    QString failure;
    bool reached = false;
    try {
        co_await m_kubo->node().swarmConnect(peer.address, kDialLimits);
        reached = true;
    } catch (const UnsupportedCallError &) {
        failure = tr("This IPFS node cannot connect to peers (it does not support swarm/connect).");
    } catch (const std::exception &e) {
        failure = tr("Not reachable: %1").arg(failureText(e));
    }
    if (!self)
        co_return false;
    if (!reached) {
        qCInfo(lcKubo).noquote() << QStringLiteral("peer %1 not added: %2").arg(peer.address, failure);
        setAdding(false);
        setAddProblem(failure);
        co_return false;
    }
    // Another add of the same peer may have finished while this one dialled.
    if (!m_model->contains(peer.peerId)) {
        NetworkSettings settings;
        settings.setPeers(settings.peers() << peer.address);
        m_model->append({peer.address, peer.peerId, PeerListModel::State::Connected});
        qCInfo(lcKubo).noquote() << QStringLiteral("peer %1 added").arg(peer.address);
    }
    auto withPeer = [peer](const QJsonValue &peers) { return peeringWith(peers, peer); };
    co_await writePeering(std::move(withPeer));
    if (self)
        setAdding(false);
    co_return true;
}

QCoro::Task<> PeersController::removePeer(QString peerId)
{
    QPointer<PeersController> self(this);
    if (!m_model->contains(peerId))
        co_return;
    NetworkSettings settings;
    QStringList kept;
    for (const QString &address : settings.peers()) {
        const auto check = checkPeerAddress(address);
        if (!check.peer || check.peer->peerId != peerId)
            kept.append(address);
    }
    settings.setPeers(kept);
    m_model->removePeer(peerId);
    qCInfo(lcKubo).noquote() << QStringLiteral("peer %1 removed").arg(peerId);
    if (!daemonReady()) {
        settings.setRemovedPeerIds(settings.removedPeerIds() << peerId);
        co_return;
    }
    auto withoutPeer = [peerId](const QJsonValue &peers) { return peeringWithout(peers, peerId); };
    co_await writePeering(std::move(withoutPeer));
}

QCoro::Task<> PeersController::writePeering(std::function<QJsonArray(const QJsonValue &)> change)
{
    QPointer<PeersController> self(this);
    NodeApi &node = m_kubo->node();
    QString note;
    try {
        // A node with the peering feature has the section (Kubo writes "Peering": {"Peers": null}
        // at init); one without it is told nothing it would not act on.
        const QJsonValue section = co_await node.config(QStringLiteral("Peering"));
        if (!self)
            co_return;
        if (!section.isObject()) {
            note = tr("This IPFS node does not keep peers itself: the app connects to them each time the daemon "
                      "starts.");
        } else {
            const QJsonArray next = change(section.toObject().value(QStringLiteral("Peers")));
            co_await node.setConfig(QStringLiteral("Peering.Peers"), next);
        }
    } catch (const UnsupportedCallError &) {
        note = tr("This IPFS node does not keep peers itself: the app connects to them each time the daemon starts.");
    } catch (const std::exception &e) {
        note = tr("The peers could not be written to the node's configuration: %1").arg(failureText(e));
    }
    if (self)
        setNodeNote(note);
}

QCoro::Task<bool> PeersController::dial(QString address, QString peerId)
{
    QPointer<PeersController> self(this);
    m_model->setState(peerId, PeerListModel::State::Connecting);
    bool reached = false;
    try {
        co_await m_kubo->node().swarmConnect(address, kDialLimits);
        reached = true;
    } catch (const std::exception &e) {
        qCInfo(lcKubo).noquote() << QStringLiteral("peer %1 not reachable: %2").arg(address, failureText(e));
    }
    if (self)
        m_model->setState(peerId, reached ? PeerListModel::State::Connected : PeerListModel::State::NotReachable);
    co_return reached;
}

QCoro::Task<> PeersController::connectSaved()
{
    QPointer<PeersController> self(this);
    m_wasReady = daemonReady();
    co_await refreshDevice();
    if (!self || !daemonReady())
        co_return;
    const QList<PeerListModel::Row> rows = m_model->rows();
    NetworkSettings settings;
    const QStringList removed = settings.removedPeerIds();
    if (rows.isEmpty() && removed.isEmpty())
        co_return;
    auto withAll = [rows, removed](const QJsonValue &peers) {
        QJsonArray next = peers.toArray();
        for (const QString &peerId : removed)
            next = peeringWithout(next, peerId);
        for (const auto &row : rows) {
            if (const auto check = checkPeerAddress(row.address); check.peer)
                next = peeringWith(next, *check.peer);
        }
        return next;
    };
    co_await writePeering(std::move(withAll));
    if (!self)
        co_return;
    settings.setRemovedPeerIds({});
    for (const auto &row : rows) {
        if (!self || !daemonReady())
            co_return;
        co_await dial(row.address, row.peerId);
    }
}

QCoro::Task<> PeersController::refreshDevice()
{
    QPointer<PeersController> self(this);
    if (!daemonReady()) {
        setDevice(QString(), {}, notRunningText());
        co_return;
    }
    try {
        const NodeIdentity identity = co_await m_kubo->node().id();
        if (self)
            setDevice(identity.peerId, identity.addresses, QString());
    } catch (const UnsupportedCallError &) {
        if (self)
            setDevice(QString(), {}, tr("This IPFS node does not tell its peer ID (it does not support id)."));
    } catch (const std::exception &e) {
        if (self)
            setDevice(QString(), {}, tr("The node's identity could not be read: %1").arg(failureText(e)));
    }
}

QCoro::Task<> PeersController::refreshStates()
{
    QPointer<PeersController> self(this);
    if (!daemonReady() || m_model->count() == 0)
        co_return;
    QSet<QString> connected;
    try {
        for (const SwarmPeer &peer : co_await m_kubo->node().swarmPeers())
            connected.insert(peer.peerId);
    } catch (const std::exception &e) {
        qCInfo(lcKubo).noquote() << QStringLiteral("swarm/peers failed: %1").arg(failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    for (const auto &row : m_model->rows()) {
        // A dial under way decides that row itself.
        if (row.state == PeerListModel::State::Connecting)
            continue;
        m_model->setState(row.peerId, connected.contains(row.peerId) ? PeerListModel::State::Connected
                                                                      : PeerListModel::State::NotReachable);
    }
}

}  // namespace kolvex
