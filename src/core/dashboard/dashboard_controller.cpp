#include "dashboard/dashboard_controller.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaEnum>
#include <QSaveFile>

#include <algorithm>
#include <utility>

#include "config/app_paths.h"
#include "config/project_registry.h"
#include "dashboard/drop_failures.h"
#include "ipfs/kubo_service.h"
#include "pinning/pin_service.h"
#include "util/app_error.h"
#include "util/free_memory.h"
#include "util/logging.h"

namespace kolvex {

DashboardController::DashboardController(std::vector<std::unique_ptr<CollectionFeed>> feeds, PinService *pinService,
                                         QString uid, DashboardOptions options, QObject *parent)
    : QObject(parent),
      m_feeds(std::move(feeds)),
      m_pinService(pinService),
      m_uid(std::move(uid)),
      m_options(std::move(options)),
      m_toaster(new Toaster(m_options.toastDuration, this)),
      m_confirmBroker(new ConfirmBroker(this)),
      m_gate(new OperationGate(this)),
      m_pinRun(new PinRunController(pinService, m_options.kuboService, m_gate, m_toaster, m_confirmBroker,
                                    m_guard.token(), this)),
      m_tree(new CollectionTreeModel(this)),
      m_cards(new FandomCardsModel(this)),
      m_hero(new DashboardHero(this)),
      m_archive(new ArchiveController(m_cache, pinService, m_options.kuboService, m_gate, m_toaster, m_confirmBroker,
                                      this))
{
    QList<QString> ids;
    for (const auto &feed : m_feeds)
        ids.append(feed->projectId());
    const qsizetype n = ids.size();
    m_cache.setCollection(ids, QList<QList<SetDocument>>(n), QList<QList<OwnedPrint>>(n));

    // The pin runs and the archive actions hand back the rows they change; the tree's controls
    // start the runs.
    connect(m_pinRun, &PinRunController::inFlightChanged, this, &DashboardController::applyInFlight);
    connect(m_pinRun, &PinRunController::pinUpdated, this, &DashboardController::applyPinUpdate);
    // A frame's worth of Pin All events: each row's look, then the figures once.
    connect(m_pinRun, &PinRunController::pinsUpdated, this, &DashboardController::applyPinUpdates);
    connect(m_pinRun, &PinRunController::pinsReloaded, this, &DashboardController::setPins);
    connect(m_archive, &ArchiveController::pinsReloaded, this, &DashboardController::setPins);
    connect(m_tree, &CollectionTreeModel::pinRequested, m_pinRun, &PinRunController::pinPins);
    connect(m_tree, &CollectionTreeModel::unpinRequested, m_pinRun, &PinRunController::unpinPin);
    connect(m_tree, &CollectionTreeModel::toggleRequested, this, &DashboardController::toggleExpansion);

    if (m_options.kuboService) {
        m_tree->setGatewayUrl(m_options.kuboService->gatewayUrl());
        connect(m_options.kuboService, &KuboService::changed, this, &DashboardController::daemonReadyChanged);
    }
    // New rows are pinned automatically only while still pending when their turn comes.
    m_pinRun->autoPin()->stillPending = [this, alive = m_guard.token()](QSet<QString> keys) {
        if (!alive)
            return QSet<QString>();
        const PinIndex &index = m_cache.index();
        for (auto it = keys.begin(); it != keys.end();) {
            const int position = index.positionOf(*it);
            if (position >= 0 && index.pins().at(position).status == PinStatus::pending)
                ++it;
            else
                it = keys.erase(it);
        }
        return keys;
    };
    m_collectionSettle.setSingleShot(true);
    m_collectionSettle.setInterval(m_options.collectionSettle);
    connect(&m_collectionSettle, &QTimer::timeout, this, [this] { enqueueNewAssets(); });

    m_lastShown = shownState();
    updateFigures(true);
}

DashboardController::~DashboardController()
{
    // Open questions end as "no" when the broker goes, after this object; their operations stop.
    m_guard.end();
    m_subscriptions.clear();
}

void DashboardController::start()
{
    setupStreams();
    auto refresh = refreshPinsTask();
    dropFailures(std::move(refresh));
    if (daemonReady())
        m_pinRun->reconcileWithNode();
}

// ---------------------------------------------------------------- streams

void DashboardController::setupStreams()
{
    m_skipped = {};  // the new streams say again what they leave out
    m_offline.clear();
    for (int project = 0; project < int(m_feeds.size()); ++project) {
        std::unique_ptr<SetsFeed> sets = m_feeds[project]->setsStream();
        connect(sets.get(), &SetsFeed::valueChanged, this,
                [this, project](const QList<SetDocument> &value) { onSets(project, value); });
        connect(sets.get(), &SetsFeed::skippedChanged, this, [this, project](const QStringList &messages) {
            m_skipped.set(project, false, messages);
            updateFigures(false);
        });
        connect(sets.get(), &SetsFeed::offlineChanged, this, [this, project](bool offline) {
            if (m_offline.set(project, false, offline))
                emit collectionOfflineChanged();
        });
        connect(sets.get(), &SetsFeed::errorOccurred, this, [this, project](const QString &message) {
            qCInfo(lcDashboard).noquote() << QStringLiteral("sets stream of project %1: %2").arg(project).arg(message);
            onStreamError(project, false, message);
        });
        m_subscriptions.push_back(std::move(sets));

        std::unique_ptr<PrintsFeed> prints = m_feeds[project]->userPrintsStream(m_uid);
        connect(prints.get(), &PrintsFeed::valueChanged, this,
                [this, project](const QList<OwnedPrint> &value) { onPrints(project, value); });
        connect(prints.get(), &PrintsFeed::skippedChanged, this, [this, project](const QStringList &messages) {
            m_skipped.set(project, true, messages);
            updateFigures(false);
        });
        connect(prints.get(), &PrintsFeed::offlineChanged, this, [this, project](bool offline) {
            if (m_offline.set(project, true, offline))
                emit collectionOfflineChanged();
        });
        connect(prints.get(), &PrintsFeed::errorOccurred, this, [this, project](const QString &message) {
            qCInfo(lcDashboard).noquote() << QStringLiteral("prints stream of project %1: %2").arg(project).arg(message);
            onStreamError(project, true, message);
        });
        m_subscriptions.push_back(std::move(prints));
    }
}

void DashboardController::onStreamError(int project, bool prints, const QString &message)
{
    // After its first value a stream keeps showing its last good list; before it, the screen
    // would wait for ever, so the failure is shown instead.
    if ((prints ? m_printsLoaded : m_setsLoaded).contains(project))
        return;
    m_loadErrors.insert({project, prints}, message);
    redraw();
}

QString DashboardController::loadError() const
{
    return m_loadErrors.isEmpty() ? QString() : m_loadErrors.cbegin().value();
}

void DashboardController::onSets(int project, const QList<SetDocument> &sets)
{
    m_loadErrors.remove({project, false});
    QList<QList<SetDocument>> all = m_cache.setsPerProject();
    all[project] = sets;
    m_cache.setCollection(m_cache.projectIds(), std::move(all), m_cache.printsPerProject());
    m_setsLoaded.insert(project);
    redraw();
    collectionChanged();
}

void DashboardController::onPrints(int project, const QList<OwnedPrint> &prints)
{
    m_loadErrors.remove({project, true});
    QList<QList<OwnedPrint>> all = m_cache.printsPerProject();
    all[project] = prints;
    m_cache.setCollection(m_cache.projectIds(), m_cache.setsPerProject(), std::move(all));
    m_printsLoaded.insert(project);
    redraw();
    collectionChanged();
}

bool DashboardController::loading() const
{
    const qsizetype n = qsizetype(m_feeds.size());
    return m_setsLoaded.size() < n || m_printsLoaded.size() < n;
}

void DashboardController::maybeAutoEnqueue()
{
    const qsizetype n = qsizetype(m_feeds.size());
    if (m_autoEnqueued || m_setsLoaded.size() < n)
        return;
    if (m_printsLoaded.size() >= n) {
        m_autoEnqueued = true;
        runAutoEnqueue();
    }
}

void DashboardController::collectionChanged()
{
    // The first load enqueues everything once; every later change (a set bought, a print
    // transferred) gets the rows of its new assets at once, one enqueue per burst.
    const bool loaded = m_autoEnqueued;
    maybeAutoEnqueue();
    if (loaded)
        m_collectionSettle.start();
}

QCoro::Task<> DashboardController::enqueueNewAssets()
{
    // Only assets without a row: rows that exist keep their state (a failure stays on its
    // banner until Pin All or Retry takes it up again).
    QList<Pin> fresh;
    const PinIndex &index = m_cache.index();
    const auto &prints = m_cache.printsPerProject();
    const auto &sets = m_cache.setsPerProject();
    for (int p = 0; p < prints.size(); ++p) {
        // An unreadable item ends its project's list, as it ends that project's enqueue.
        std::exception_ptr unreadable;
        for (const CollectionAsset &asset : collectionAssets(prints.at(p), sets.value(p), &unreadable)) {
            if (index.positionOf(asset.ownerKey, asset.url) >= 0)
                continue;
            Pin pin;
            pin.nftId = asset.ownerKey;
            pin.assetUrl = asset.url;
            pin.cid = asset.cid;
            fresh.append(std::move(pin));
        }
    }
    if (fresh.isEmpty())
        co_return;
    const LifetimeGuard::Token alive = m_guard.token();
    PinService *service = m_pinService;
    try {
        const QList<Pin> written = co_await service->repository.insertMissing(std::move(fresh));
        if (!alive || written.isEmpty())
            co_return;
        qCInfo(lcPin).noquote() << QStringLiteral("the collection changed: %1 new %2 queued")
                                       .arg(written.size())
                                       .arg(written.size() == 1 ? QStringLiteral("asset") : QStringLiteral("assets"));
        co_await refreshPinsTask();
        if (!alive)
            co_return;
        QSet<QString> keys;
        for (const Pin &pin : written)
            keys.insert(pin.pinKey());
        m_pinRun->autoPin()->rowsArrived(keys);
    } catch (...) {
        // Background step, like the first enqueue: the next change or Pin All tries again.
        qCInfo(lcDashboard).noquote() << QStringLiteral("enqueue of new assets failed: ")
                                             + errorText(std::current_exception());
    }
}

QCoro::Task<> DashboardController::runAutoEnqueue()
{
    QList<OwnedPrint> prints;
    QList<SetDocument> sets;
    for (const auto &list : m_cache.printsPerProject())
        prints += list;
    for (const auto &list : m_cache.setsPerProject())
        sets += list;
    const LifetimeGuard::Token alive = m_guard.token();
    PinService *service = m_pinService;
    try {
        const QList<Pin> written = co_await service->enqueueAll(std::move(prints), std::move(sets));
        if (!alive)
            co_return;
        // On a first load the table's rows are those written, in that order: read back, they
        // share the collection's texts.
        co_await refreshPinsTask(m_cache.pins().isEmpty() ? written : m_cache.pins());
        if (!alive)
            co_return;
        // The load is done: what its decoding, enqueue and read back freed goes back.
        QElapsedTimer clock;
        clock.start();
        if (releaseFreeMemory())
            qCDebug(lcDashboard).noquote()
                << QStringLiteral("free memory released after the load in %1 ms").arg(clock.elapsed());
    } catch (...) {
        // Background step: no message on screen, only the diagnostic line.
        qCInfo(lcDashboard).noquote() << QStringLiteral("automatic enqueue failed: ")
                                 + errorText(std::current_exception());
    }
}

void DashboardController::syncData()
{
    for (auto &subscription : m_subscriptions) {
        // Ended without waiting: the query closes on the next turn of the event loop.
        QObject *object = subscription.release();
        object->disconnect(this);
        object->deleteLater();
    }
    m_subscriptions.clear();
    m_setsLoaded.clear();
    m_printsLoaded.clear();
    m_loadErrors.clear();
    m_autoEnqueued = false;
    m_collectionSettle.stop();  // the new load enqueues everything
    redraw();
    setupStreams();
}

// ---------------------------------------------------------------- pin rows

QCoro::Task<> DashboardController::refreshPinsTask()
{
    co_await refreshPinsTask(m_cache.pins());
}

QCoro::Task<> DashboardController::refreshPinsTask(QList<Pin> like)
{
    const LifetimeGuard::Token alive = m_guard.token();
    PinService *service = m_pinService;
    // Read back like the rows held: the texts that stay the same stay shared.
    QList<Pin> rows = co_await service->repository.getAll(std::move(like));
    if (!alive)
        co_return;
    setPins(std::move(rows));
}

void DashboardController::refreshPins()
{
    auto refresh = refreshPinsTask();
    dropFailures(std::move(refresh));
}

void DashboardController::setPins(QList<Pin> pins)
{
    const GroupsCache::PinsUpdate update = m_cache.setPins(std::move(pins));
    if (!update.inPlace) {
        redraw();
        return;
    }
    if (update.large)
        m_tree->refreshAll();
    else
        m_tree->refreshLocations(update.locations);
    updateFigures(false);
}

void DashboardController::applyPinUpdate(const Pin &pin)
{
    const GroupsCache::RowUpdate update = m_cache.replacePin(pin);
    if (!update.applied)
        return;
    m_tree->refreshLocations(update.locations);
    figuresDue();
}

void DashboardController::figuresDue()
{
    // The hero and the cards redraw their texts through QML on every change; a burst of row
    // events (unpinning a set, a retry) is drawn once.
    if (std::exchange(m_figuresDue, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_figuresDue)
                updateFigures(false);
        },
        Qt::QueuedConnection);
}

// One frame's rows of a run: the tree rows they touch once (the rows of a frame mostly share
// their set and item rows, which QML would otherwise read again per asset), then the figures once.
void DashboardController::applyPinUpdates(const QList<Pin> &pins)
{
    bool applied = false;
    QList<GroupLocation> places;
    for (const Pin &pin : pins) {
        const GroupsCache::RowUpdate update = m_cache.replacePin(pin);
        if (!update.applied)
            continue;
        places += update.locations;
        applied = true;
    }
    if (!applied)
        return;
    m_tree->refreshLocations(places);
    updateFigures(false);
}

void DashboardController::applyInFlight()
{
    const GroupsCache::InFlightUpdate update =
        m_cache.changeInFlightKeys(m_pinRun->inFlightAdded(), m_pinRun->inFlightRemoved());
    if (update.large)
        m_tree->refreshAll();
    else
        m_tree->refreshLocations(update.locations);
}

FandomCounts DashboardController::pinsForFandomIndex(int index)
{
    ensureGroups();
    return m_cache.countsFor(index);
}

const QList<FandomGroup> &DashboardController::fandomGroups()
{
    ensureGroups();
    return m_cache.groups();
}

void DashboardController::ensureGroups()
{
    // A build outside redraw would leave the tree on rows of the old groups.
    if (m_cache.ensureBuilt())
        redraw();
}

QList<Pin> DashboardController::pinsForRow(const QString &itemId, const QString &variantId) const
{
    return m_cache.index().pinsForRow(itemId, variantId);
}

// ---------------------------------------------------------------- drawing

int DashboardController::shownIndex() const
{
    const int n = int(m_feeds.size());
    if (n == 0)
        return 0;
    int shown = std::clamp(m_selectedIndex, 0, n - 1);
    const auto &prints = m_cache.printsPerProject();
    if (!prints.value(shown).isEmpty())
        return shown;
    for (int i = 0; i < n; ++i) {
        if (!prints.value(i).isEmpty())
            return i;
    }
    return shown;
}

DashboardController::View DashboardController::view() const
{
    if (loading())
        return m_loadErrors.isEmpty() ? View::Loading : View::Failed;
    for (const auto &prints : m_cache.printsPerProject()) {
        if (!prints.isEmpty())
            return View::Dashboard;
    }
    return View::Empty;
}

QString DashboardController::viewName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<View>().valueToKey(int(view()))).toLower();
}

QString DashboardController::shownProjectId() const
{
    return m_cache.projectIds().value(shownIndex());
}

void DashboardController::redraw(Layout layout)
{
    CollectionTreeModel::Source source;
    source.expandedKeys = &m_expandedKeys;
    source.inFlightKeys = &m_cache.inFlightKeys();
    source.pins = &m_cache.pins();
    source.search = m_searchQuery;
    if (view() == View::Dashboard) {
        m_cache.ensureBuilt();
        const bool rebuilt = m_cache.generation() != m_modelGeneration;
        m_modelGeneration = m_cache.generation();
        source.fandomPosition = m_cache.groupPositionOf(shownIndex());
        source.groups = &m_cache.groups();
        // Another fandom is a new list; new rows of the same fandom (a pin event, an unpin, a
        // reset, the enqueue, a collection update) change, come and go in place, so the view
        // keeps the user's place and expansions.
        const bool otherFandom = !m_treeShows || m_treeShows->project != shownIndex() || !m_treeShows->fandomPosition;
        if (otherFandom)
            m_tree->resetSource(source);
        else if (rebuilt || layout == Layout::Relayout)
            m_tree->relayout(source);
        m_treeShows = TreeShows{shownIndex(), source.fandomPosition >= 0 ? std::optional(source.fandomPosition)
                                                                         : std::nullopt};
    } else if (m_treeShows) {
        m_tree->resetSource(source);
        m_treeShows.reset();
    }
    updateFigures(true);
}

void DashboardController::updateFigures(bool structure)
{
    m_figuresDue = false;
    const int shown = shownIndex();
    const QString shownId = shownProjectId();
    m_archive->setShownProjectId(shownId);
    m_hero->setFandom(fandomName(shownId), QColor::fromRgba(fandomColor(shownId)), shownId);
    if (view() != View::Dashboard) {
        m_heroStatics = {};
        m_cardStatics.clear();
        m_staticsOf = {0, -1};
        m_hero->setFigures({}, 0);
        m_cards->update({});
        emitIfShownChanged();
        return;
    }
    const auto &prints = m_cache.printsPerProject();
    const QPair<quint64, int> staticsOf{m_cache.collectionGeneration(), shown};
    if (structure && (staticsOf != m_staticsOf || m_cardStatics.isEmpty())) {
        // Figures that only the collection (and the fandom shown) change; the group structure
        // does not depend on the rows, so a reload, a toggle or a row update leaves them alone.
        m_staticsOf = staticsOf;
        const auto &sets = m_cache.setsPerProject();
        const int position = m_cache.groupPositionOf(shown);
        const FandomGroup *group = position >= 0 ? &m_cache.groups().at(position) : nullptr;
        m_heroStatics = heroFigures(sets.value(shown), prints.value(shown), group, {});
        m_cardStatics.clear();
        for (int p = 0; p < int(m_feeds.size()); ++p)
            m_cardStatics.append({int(sets.value(p).size()), distinctItemCount(prints.value(p))});
    }
    QList<FandomCard> cards;
    for (int p = 0; p < int(m_feeds.size()); ++p) {
        if (prints.value(p).isEmpty())
            continue;
        const FandomCounts counts = m_cache.countsFor(p);
        FandomCard card;
        card.projectIndex = p;
        card.projectId = m_cache.projectIds().value(p);
        card.name = fandomName(card.projectId);
        card.accent = QColor::fromRgba(fandomColor(card.projectId));
        card.setCount = m_cardStatics.value(p).first;
        card.itemCount = m_cardStatics.value(p).second;
        card.pinned = counts.pinned;
        card.total = counts.total;
        card.errors = counts.errors;
        card.selected = p == shown;
        card.skipped = m_skipped.text(p);
        cards.append(card);
    }
    m_cards->update(cards);
    const FandomCounts counts = m_cache.countsFor(shown);
    HeroFigures figures = m_heroStatics;
    figures.pinned = counts.pinned;
    figures.total = counts.total;
    m_hero->setFigures(figures, counts.errors);
    emitIfShownChanged();
}

DashboardController::ShownState DashboardController::shownState() const
{
    return {view(), loadError(), m_selectedIndex, shownIndex(), m_searchQuery, m_errorBannerDismissed,
            showFailedPinsBanner()};
}

void DashboardController::emitIfShownChanged()
{
    const ShownState was = std::exchange(m_lastShown, shownState());
    const ShownState &now = m_lastShown;
    if (now.view != was.view || now.loadError != was.loadError)
        emit viewChanged();
    if (now.selected != was.selected || now.shown != was.shown)
        emit selectionChanged();
    if (now.search != was.search)
        emit searchQueryChanged();
    if (now.dismissed != was.dismissed || now.banner != was.banner)
        emit failedPinsBannerChanged();
}

void DashboardController::selectFandom(int index)
{
    m_selectedIndex = index;
    m_errorBannerDismissed = false;
    redraw(Layout::Relayout);
}

void DashboardController::setSearchQuery(const QString &text)
{
    if (text == m_searchQuery)
        return;
    m_searchQuery = text;
    redraw(Layout::Relayout);
}

void DashboardController::toggleExpansion(const QString &key)
{
    if (!m_expandedKeys.remove(key))
        m_expandedKeys.insert(key);
    // The tree on current groups takes just the toggled rows' children; anything else lays it
    // out again from the groups.
    if (m_cache.ensureBuilt() || view() != View::Dashboard || !m_treeShows
        || m_modelGeneration != m_cache.generation()) {
        redraw(Layout::Relayout);
        return;
    }
    m_tree->applyExpansion(key);
}

void DashboardController::dismissErrorBanner()
{
    m_errorBannerDismissed = true;
    emitIfShownChanged();
}

// ---------------------------------------------------------------- help

void DashboardController::maybeShowHelp()
{
    const QString marker = helpMarkerPath();
    if (QFileInfo::exists(marker))
        return;
    // Written before the dialog shows, so the help appears at most once per home directory.
    if (!QDir().mkpath(QFileInfo(marker).absolutePath()))
        return;
    QSaveFile file(marker);
    if (!file.open(QIODevice::WriteOnly) || !file.commit())
        return;
    emit helpRequested();
}

// ---------------------------------------------------------------- reset

QCoro::Task<> DashboardController::resetIpfsTask()
{
    const LifetimeGuard::Token alive = m_guard.token();
    PinService *service = m_pinService;
    QString title = tr("Reset IPFS?");
    QString text = tr("This clears the local database that tracks which images have been pinned. Your IPFS node will "
                      "not be affected.");
    QString cancelLabel = tr("Cancel");
    QString okLabel = tr("Reset");
    auto question = m_confirmBroker->confirm(std::move(title), std::move(text), std::move(cancelLabel), std::move(okLabel));
    const bool yes = co_await std::move(question);
    if (!yes)
        co_return;
    co_await service->repository.resetAll();
    if (!alive)
        co_return;
    m_pinRun->forgetInFlight();
    co_await refreshPinsTask();
}

void DashboardController::resetIpfs()
{
    auto reset = resetIpfsTask();
    dropFailures(std::move(reset));
}

// ---------------------------------------------------------------- Pin All

void DashboardController::pinAll()
{
    pinAllTask();
}

QCoro::Task<> DashboardController::pinAllTask()
{
    // The fandom on screen, which is not the stored selection when that one has no prints.
    const int i = shownIndex();
    return m_pinRun->pinAllTask(m_cache.printsPerProject().value(i), m_cache.setsPerProject().value(i),
                                collectionKeys());
}

QSet<QString> DashboardController::collectionKeys() const
{
    QSet<QString> keys;
    const auto &prints = m_cache.printsPerProject();
    const auto &sets = m_cache.setsPerProject();
    for (int p = 0; p < prints.size(); ++p) {
        // An unreadable item ends its project's list, as it ends that project's enqueue.
        std::exception_ptr unreadable;
        for (const CollectionAsset &asset : collectionAssets(prints.at(p), sets.value(p), &unreadable))
            keys.insert(pinKey(asset.ownerKey, asset.url));
    }
    return keys;
}

}  // namespace kolvex
