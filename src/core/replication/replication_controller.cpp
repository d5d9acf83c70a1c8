/*
 * Keeps the list of remote pinning services, runs a replication engine for those that should be
 * working, and turns their pin rows into the figures, state texts and banner that the page shows.
 * load() brings in the settings and stored rows, after which syncEngines() starts the engines.
 * User actions change m_settings, save it and call refresh(), and engine signals lead to refresh()
 * as well, which rebuilds the model from scratch. The slow steps are coroutines: each holds a copy
 * of m_alive and looks at it after a wait before it touches a member again.
 */
#include "replication/replication_controller.h"

#include <QCoreApplication>
#include <QUuid>

#include "firebase/auth/auth_token_store.h"
#include "store/database.h"
#include "util/logging.h"

namespace kolvex {
namespace {

// A free function has no tr(), so the translation context is named by hand, and the words stay
// literals for the translation tools to find. The empty string after the switch is reached only by
// a value the switch does not list.
QString statusText(RemoteStatus status)
{
    switch (status) {
    case RemoteStatus::queued: return QCoreApplication::translate("kolvex::ReplicationController", "queued");
    case RemoteStatus::pinning: return QCoreApplication::translate("kolvex::ReplicationController", "pinning");
    case RemoteStatus::pinned: return QCoreApplication::translate("kolvex::ReplicationController", "pinned");
    case RemoteStatus::failed: return QCoreApplication::translate("kolvex::ReplicationController", "failed");
    }
    return {};
}

}  // namespace

QVariant ReplicationServicesModel::data(const QModelIndex &index, int role) const
{
    // A view may still hold an index from before the list became shorter, so the row is checked
    // against the present list before it is used.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case ServiceIdRole: return row.settings.id;
    case Qt::DisplayRole:
    case NameRole: return row.settings.name;
    case EndpointRole: return row.settings.endpoint.toString();
    case KindRole: return serviceKindName(row.settings.kind);
    case StateTextRole: return row.stateText;
    case PinnedRole: return row.pinned;
    case TotalRole: return row.total;
    case FailedRole: return row.failed;
    case PausedRole: return row.settings.paused;
    case ReplicateRole: return row.settings.replicate;
    case ConnectionTextRole: return row.connectionText;
    case ConnectedRole: return row.connected;
    default: return {};
    }
}

// QML delegates reach the roles by these strings, so a renamed one breaks its bindings at run
// time, not at compile time. The map replaces Qt's default names, which is why Qt::DisplayRole has
// none here although data() answers it.
QHash<int, QByteArray> ReplicationServicesModel::roleNames() const
{
    return {{ServiceIdRole, "serviceId"},   {NameRole, "name"},         {EndpointRole, "endpoint"},
            {KindRole, "kind"},             {StateTextRole, "stateText"}, {PinnedRole, "pinned"},
            {TotalRole, "total"},           {FailedRole, "failed"},     {PausedRole, "paused"},
            {ReplicateRole, "replicate"},   {ConnectionTextRole, "connectionText"},
            {ConnectedRole, "connected"}};
}

// Compares the ids in order to choose between a reset and single row updates. A reset makes views
// rebuild their delegates, so it is kept for a service added, removed or moved. With three
// services and only the second's pinned count going from 4 to 5, one dataChanged for row 1 goes
// out.
void ReplicationServicesModel::update(const QList<Row> &rows)
{
    bool sameServices = rows.size() == m_rows.size();
    // A difference in size ends the loop before its first step, so m_rows is not read past its
    // end.
    for (qsizetype i = 0; sameServices && i < rows.size(); ++i)
        sameServices = rows[i].settings.id == m_rows[i].settings.id;
    if (!sameServices) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

ReplicationController::ReplicationController(Database &database, AuthTokenStore &tokens,
                                             ReplicationEngine::Options engineOptions, QObject *parent)
    : QObject(parent), m_database(database), m_tokens(tokens), m_engineOptions(std::move(engineOptions))
{
}

// The running coroutines share this flag through their own copies of the pointer, so they can read
// it after the controller is gone and return without using its members.
ReplicationController::~ReplicationController()
{
    *m_alive = false;
}

QCoro::Task<> ReplicationController::load()
{
    auto alive = m_alive;
    // The settings are read before the first wait, so the collection can be asked for while the
    // database is still working on the rows.
    m_settings = m_settingsStore.services();
    if (needsCollection())
        emit collectionNeeded();
    const QList<RemotePinRow> rows = co_await RemotePinRepository(m_database).rows();
    if (!*alive)
        co_return;
    // Emptied first, because the loop appends: a second load() would otherwise count the rows
    // twice.
    m_storedRows.clear();
    for (const RemotePinRow &row : rows)
        m_storedRows[row.serviceId].append(row);
    syncEngines();
    refresh();
}

void ReplicationController::setCollection(QList<ReplicaAsset> assets)
{
    // Fed again after every change of the dashboard's figures; most leave the assets as they were.
    if (m_collectionKnown && assets == m_collection)
        return;
    // m_assetsByKey holds views into m_collection, so it is built after the move and has to be
    // built again whenever the list is replaced.
    m_collection = std::move(assets);
    m_assetsByKey = assetPositions(m_collection);
    m_collectionKnown = true;
    for (const auto &engine : std::as_const(m_engines))
        engine->setCollection(m_collection);
    refresh();
}

void ReplicationController::setNodeAddresses(QStringList addresses)
{
    m_addresses = std::move(addresses);
    for (const auto &engine : std::as_const(m_engines))
        engine->setNodeAddresses(m_addresses);
}

QString ReplicationController::endpointError(const QString &text) const
{
    return normaliseEndpoint(text).error;
}

// The pointer leads into m_settings and holds only until that list changes. Callers that wait or
// remove an entry copy what they need first, as removeTask() does with the token key.
ServiceSettings *ReplicationController::settingsOf(const QString &serviceId)
{
    for (ServiceSettings &s : m_settings)
        if (s.id == serviceId)
            return &s;
    return nullptr;
}

// A counter, not a flag, because tasks can overlap: with an add and a test running it goes 1, 2,
// 1, 0, and busy() stays true until the second one ends. Each setBusy(true) therefore needs one
// setBusy(false) on the paths where the controller still lives.
void ReplicationController::setBusy(bool on)
{
    m_busy += on ? 1 : -1;
    emit busyChanged();
}

void ReplicationController::setAddError(QString text)
{
    if (text == m_addError)
        return;
    m_addError = std::move(text);
    emit addErrorChanged();
}

// Checks everything that can be checked without the network, and reports only the first problem
// found: name, then endpoint, then credentials. For a cluster the user name goes into the
// settings, while the password is only handed to the task, which exchanges it for a token.
void ReplicationController::addService(const QString &name, const QString &endpoint, const QString &kind,
                                       const QString &token, const QString &user, const QString &password)
{
    const EndpointCheck check = normaliseEndpoint(endpoint);
    if (name.trimmed().isEmpty()) {
        setAddError(tr("Give the service a name"));
        return;
    }
    if (!check.ok()) {
        setAddError(check.error);
        return;
    }
    ServiceSettings settings;
    // The id, not the name, is the key for engines, rows and results, so two services may have the
    // same name.
    settings.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    settings.name = name.trimmed();
    settings.endpoint = check.url;
    settings.kind = serviceKindOf(kind);
    if (settings.kind == ServiceKind::cluster) {
        if (user.isEmpty() || password.isEmpty()) {
            setAddError(tr("Enter the cluster's user and password"));
            return;
        }
        settings.clusterUser = user;
    } else if (token.trimmed().isEmpty()) {
        setAddError(tr("Enter the service's access token"));
        return;
    }
    setAddError({});
    addServiceTask(settings, token.trimmed(), password);
}

// The arguments are taken by value because the coroutine goes on after addService() has returned
// and its references have ended.
QCoro::Task<> ReplicationController::addServiceTask(ServiceSettings settings, QString token, QString password)
{
    auto alive = m_alive;
    setBusy(true);
    try {
        if (settings.kind == ServiceKind::cluster)
            token = co_await PinningServiceApi::clusterToken(settings.endpoint, settings.clusterUser, password);
        if (!*alive)
            co_return;
        // The token is written before the service joins m_settings, so a keychain failure leaves
        // no entry in the list without its token.
        const bool stored = co_await m_tokens.write(settings.tokenKey(), token);
        if (!*alive)
            co_return;
        if (!stored) {
            setAddError(tr("The access token could not be kept in the keychain"));
            setBusy(false);
            co_return;
        }
        m_settings.append(settings);
        // Size 1 means that needsCollection() has just turned true, the one moment here when the
        // collection has to be asked for.
        if (m_settings.size() == 1)
            emit collectionNeeded();
        saveSettings();
        refresh();
        emit serviceAdded(settings.id);
    } catch (const PinningServiceError &e) {
        if (!*alive)
            co_return;
        setAddError(describeServiceError(e));
    }
    setBusy(false);
}

void ReplicationController::removeService(const QString &serviceId)
{
    removeTask(serviceId);
}

QCoro::Task<> ReplicationController::removeTask(QString serviceId)
{
    auto alive = m_alive;
    const ServiceSettings *settings = settingsOf(serviceId);
    if (!settings)
        co_return;
    // Copied now, because removeIf() below ends the entry that settings points to.
    const QString tokenKey = settings->tokenKey();
    stopEngine(serviceId);
    m_settings.removeIf([&](const ServiceSettings &s) { return s.id == serviceId; });
    // With the last service gone the collection is dropped to free its memory. Clearing
    // m_collectionKnown as well makes the next setCollection() take its list even if that is empty
    // and so equal to the cleared one.
    if (!needsCollection()) {
        m_collection.clear();
        m_assetsByKey.clear();
        m_collectionKnown = false;
    }
    saveSettings();
    // Has to come after stopEngine(), which puts the engine's rows into m_storedRows; the other
    // way round they would stay there for a service that no longer exists.
    m_storedRows.remove(serviceId);
    m_unauthorized.remove(serviceId);
    refresh();
    co_await m_tokens.remove(tokenKey);
    if (!*alive)
        co_return;
    co_await RemotePinRepository(m_database).eraseService(serviceId);
}

void ReplicationController::setPaused(const QString &serviceId, bool paused)
{
    if (ServiceSettings *s = settingsOf(serviceId)) {
        s->paused = paused;
        // syncEngines() starts nothing for a service marked as refused, so resuming has to lift
        // the mark before it is called.
        if (!paused)
            m_unauthorized.remove(serviceId);
        saveSettings();
        syncEngines();
        refresh();
    }
}

void ReplicationController::setReplicate(const QString &serviceId, bool on)
{
    if (ServiceSettings *s = settingsOf(serviceId)) {
        s->replicate = on;
        saveSettings();
        syncEngines();
        refresh();
    }
}

void ReplicationController::retryFailed(const QString &serviceId)
{
    if (auto engine = m_engines.value(serviceId))
        engine->retryFailed();
}

void ReplicationController::updateToken(const QString &serviceId, const QString &token)
{
    updateTokenTask(serviceId, token.trimmed());
}

QCoro::Task<> ReplicationController::updateTokenTask(QString serviceId, QString token)
{
    auto alive = m_alive;
    const ServiceSettings *settings = settingsOf(serviceId);
    if (!settings || token.isEmpty())
        co_return;
    co_await m_tokens.write(settings->tokenKey(), token);
    if (!*alive)
        co_return;
    // An engine keeps the token it was built with. Stopping it first lets the syncEngines() call
    // inside setPaused() find no engine and start a new one, which reads the new token.
    stopEngine(serviceId);
    setPaused(serviceId, false);
}

void ReplicationController::testConnection(const QString &serviceId)
{
    testTask(serviceId);
}

QCoro::Task<> ReplicationController::testTask(QString serviceId)
{
    auto alive = m_alive;
    const ServiceSettings *found = settingsOf(serviceId);
    if (!found)
        co_return;
    // A copy, because the service may be removed or the list may move while the token is read.
    const ServiceSettings settings = *found;
    setBusy(true);
    const std::optional<QString> token = co_await m_tokens.read(settings.tokenKey());
    if (!*alive)
        co_return;
    PinningServiceApi api(settings.endpoint, token.value_or(QString()), settings.kind);
    const ConnectionCheck check = co_await api.testConnection();
    if (!*alive)
        co_return;
    m_connection[serviceId] = check.text;
    m_connected[serviceId] = check.connected;
    setBusy(false);
    refresh();
    emit connectionTested(serviceId, check.connected, check.text);
}

// Brings m_engines in line with the settings: an engine is wanted when the service replicates, is
// not paused and has not refused its token. It asks contains(), not value(), so an entry reserved
// by startEngine() and still null counts as present.
void ReplicationController::syncEngines()
{
    for (const ServiceSettings &s : std::as_const(m_settings)) {
        const bool wanted = s.replicate && !s.paused && !m_unauthorized.contains(s.id);
        if (wanted && !m_engines.contains(s.id))
            startEngine(s);
        else if (!wanted && m_engines.contains(s.id))
            stopEngine(s.id);
    }
}

QCoro::Task<> ReplicationController::startEngine(ServiceSettings settings)
{
    auto alive = m_alive;
    // Reserved at once, so a second sync does not start another while the token is read.
    m_engines.insert(settings.id, nullptr);
    const std::optional<QString> token = co_await m_tokens.read(settings.tokenKey());
    // The reservation may have changed during the wait. No entry means stopEngine() withdrew it. A
    // filled one means another start was quicker: after a pause and a resume during the read, two
    // starts are under way, and only the first to get here installs its engine.
    if (!*alive || !m_engines.contains(settings.id) || m_engines.value(settings.id))
        co_return;
    auto api = std::make_unique<PinningServiceApi>(settings.endpoint, token.value_or(QString()), settings.kind);
    auto engine = std::make_shared<ReplicationEngine>(settings.id, settings.name, std::move(api),
                                                      RemotePinRepository(m_database), m_engineOptions);
    const QString id = settings.id;
    connect(engine.get(), &ReplicationEngine::stateChanged, this, &ReplicationController::refresh);
    connect(engine.get(), &ReplicationEngine::rowsChanged, this, &ReplicationController::refresh);
    connect(engine.get(), &ReplicationEngine::unauthorized, this, [this, id] {
        // The text is kept apart from the engine, which is about to be stopped, so that refresh()
        // can go on showing why.
        if (auto e = m_engines.value(id))
            m_unauthorized.insert(id, e->stateText());
        if (ServiceSettings *s = settingsOf(id)) {
            s->paused = true;
            saveSettings();
        }
        // Stopped on a later turn: the engine is inside its own signal.
        QMetaObject::invokeMethod(this, [this, id] { stopEngine(id); refresh(); }, Qt::QueuedConnection);
        refresh();
    });
    // Replaces the null reservation. The signals are connected by now, so nothing the engine emits
    // from start() on is missed.
    m_engines.insert(id, engine);
    engine->setNodeAddresses(m_addresses);
    if (m_collectionKnown)
        engine->setCollection(m_collection);
    engine->start();
    refresh();
}

// Taking the entry out also cancels a start still waiting for its token: the null reservation
// goes, and startEngine() gives up when it finds no entry.
void ReplicationController::stopEngine(const QString &serviceId)
{
    const auto engine = m_engines.take(serviceId);
    if (!engine)
        return;
    // The last rows are kept so that the figures of a paused service do not fall to zero.
    // Disconnecting before stop() keeps the ending engine from calling refresh().
    m_storedRows[serviceId] = engine->rows();
    engine->disconnect(this);
    engine->stop();
}

void ReplicationController::refresh()
{
    QList<ReplicationServicesModel::Row> rows;
    for (const ServiceSettings &s : std::as_const(m_settings)) {
        ReplicationServicesModel::Row row;
        row.settings = s;
        const auto engine = m_engines.value(s.id);
        const QList<RemotePinRow> pins = engine ? engine->rows() : m_storedRows.value(s.id);
        for (const RemotePinRow &pin : pins) {
            // Once the collection is known, rows for assets that have left it no longer count,
            // even if the service still holds them. Until then every stored row counts.
            if (!m_assetsByKey.contains(PinKeyView{pin.nftId, pin.assetUrl}) && m_collectionKnown)
                continue;
            row.pinned += pin.status == RemoteStatus::pinned ? 1 : 0;
            row.failed += pin.status == RemoteStatus::failed ? 1 : 0;
        }
        row.total = s.replicate ? int(m_assetsByKey.size()) : 0;
        // Asked before the pause, because a refused token also sets paused, and the plain "Paused"
        // would hide the reason.
        if (m_unauthorized.contains(s.id))
            row.stateText = m_unauthorized.value(s.id);
        else if (s.paused)
            row.stateText = tr("Paused");
        else if (!s.replicate)
            row.stateText = tr("Not replicating");
        else
            row.stateText = engine ? engine->stateText() : tr("Starting");
        row.connectionText = m_connection.value(s.id);
        row.connected = m_connected.value(s.id);
        rows.append(row);
    }
    m_model.update(rows);
    QString banner;
    // One banner at a time: the first refused service in the order of the settings. When its mark
    // is lifted, the next refresh() shows the following one, if there is one.
    for (const ServiceSettings &s : std::as_const(m_settings))
        if (m_unauthorized.contains(s.id)) {
            banner = tr("%1 refused the access token. Update it in Preferences.").arg(s.name.toHtmlEscaped());
            break;
        }
    if (banner != m_banner) {
        m_banner = banner;
        emit bannerChanged();
    }
    emit figuresChanged();
}

// Reads the model's rows, so it is current only after m_model.update(); refresh() therefore emits
// figuresChanged last.
QStringList ReplicationController::overallFigures() const
{
    QStringList figures;
    for (const ReplicationServicesModel::Row &row : m_model.rows())
        if (row.settings.replicate)
            figures.append(tr("On %1: %2/%3").arg(row.settings.name.toHtmlEscaped()).arg(row.pinned).arg(row.total));
    return figures;
}

QStringList ReplicationController::remoteFigures(const QString &fandomKey) const
{
    QStringList figures;
    for (const ServiceSettings &s : m_settings) {
        if (!s.replicate)
            continue;
        int total = 0;
        // Goes through the key map and not the list, so assets that share a key count once and
        // those without a position in the map are left out. With five such assets in the fandom
        // and three of them pinned, the figure ends in 3/5.
        for (const qsizetype at : m_assetsByKey)
            total += m_collection.at(at).fandomKey == fandomKey ? 1 : 0;
        int pinned = 0;
        const auto engine = m_engines.value(s.id);
        for (const RemotePinRow &pin : engine ? engine->rows() : m_storedRows.value(s.id)) {
            const auto asset = m_assetsByKey.constFind(PinKeyView{pin.nftId, pin.assetUrl});
            if (asset != m_assetsByKey.constEnd() && m_collection.at(asset.value()).fandomKey == fandomKey
                && pin.status == RemoteStatus::pinned)
                ++pinned;
        }
        figures.append(tr("On %1: %2/%3").arg(s.name.toHtmlEscaped()).arg(pinned).arg(total));
    }
    return figures;
}

QString ReplicationController::assetLocations(const QString &nftId, const QString &assetUrl, bool pinnedHere) const
{
    QStringList lines{pinnedHere ? tr("This node: pinned") : tr("This node: not pinned")};
    // Has to be put together just as RemotePinRow::pinKey() does it, or no row will match. A
    // service without a row for the asset adds no line.
    const QString key = nftId + u'|' + assetUrl;
    for (const ServiceSettings &s : m_settings) {
        const auto engine = m_engines.value(s.id);
        for (const RemotePinRow &pin : engine ? engine->rows() : m_storedRows.value(s.id)) {
            if (pin.pinKey() != key)
                continue;
            lines.append(pin.reason.isEmpty()
                             ? tr("%1: %2").arg(s.name.toHtmlEscaped(), statusText(pin.status))
                             : tr("%1: %2 (%3)").arg(s.name.toHtmlEscaped(), statusText(pin.status), pin.reason));
        }
    }
    return lines.join(u'\n');
}

}  // namespace kolvex
