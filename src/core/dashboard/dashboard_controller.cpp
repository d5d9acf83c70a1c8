#include "dashboard/dashboard_controller.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <QCoroSignal>

#include <algorithm>

#include "archive/archive_controller.h"
#include "config/app_paths.h"
#include "config/project_registry.h"
#include "ipfs/kubo_service.h"
#include "pinning/pin_service.h"
#include "util/app_error.h"

namespace kolvex {

namespace {

// For operations nobody waits for: their failures reach no message.
QCoro::Task<> dropFailures(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

const QString kPinAllTitle = QStringLiteral("Pin All Images?");
const int kPinAllQuestionAbove = 500;

}  // namespace

DashboardController::DashboardController(std::vector<std::unique_ptr<CollectionFeed>> feeds, PinService *pinService,
                                         QString uid, DashboardOptions options, QObject *parent)
    : QObject(parent),
      m_feeds(std::move(feeds)),
      m_pinService(pinService),
      m_uid(std::move(uid)),
      m_options(std::move(options)),
      m_toaster(new Toaster(m_options.toastDuration, this)),
      m_confirmBroker(new ConfirmBroker(this)),
      m_tree(new CollectionTreeModel(this)),
      m_archive(new ArchiveController(this, pinService, m_options.kuboService))
{
    QList<QString> ids;
    for (const auto &feed : m_feeds)
        ids.append(feed->projectId());
    const qsizetype n = ids.size();
    m_cache.setCollection(ids, QList<QList<SetDocument>>(n), QList<QList<OwnedPrint>>(n));

    m_tree->onPinPins = [this](QList<Pin> pins) { pinPins(std::move(pins)); };
    m_tree->onUnpinPin = [this](Pin pin) { unpinPin(std::move(pin)); };
    m_tree->onToggle = [this](QString key) { toggleExpansion(key); };

    if (m_options.kuboService) {
        m_tree->setGatewayUrl(m_options.kuboService->gatewayUrl());
        connect(m_options.kuboService, &KuboService::changed, this, &DashboardController::changed);
        connect(m_options.kuboService, &KuboService::becameReady, this, &DashboardController::reconcileWithNode);
    }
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
        reconcileWithNode();
}

// ---------------------------------------------------------------- reconcile

void DashboardController::reconcileWithNode()
{
    auto task = reconcileTask();
    dropFailures(std::move(task));
}

QCoro::Task<> DashboardController::reconcileTask()
{
    // Rows a pin is about to mark could be read as missing from a list taken before it.
    auto pinning = [this] { return m_pinningAll || !m_cache.inFlightKeys().isEmpty(); };
    if (pinning() || m_reconciling)
        co_return;
    const LifetimeGuard::Token alive = m_guard.token();
    PinService *service = m_pinService;
    m_reconciling = true;
    int returned = 0;
    try {
        std::function<bool()> mayWrite = [alive, pinning] { return alive && !pinning(); };
        returned = co_await service->reconcile(std::move(mayWrite));
    } catch (...) {
        // No list, no change: the rows stay as they are until the next chance.
        qInfo().noquote() << QStringLiteral("[Dashboard] pins not checked against the node: %1")
                                 .arg(errorText(std::current_exception()));
    }
    if (!alive)
        co_return;
    m_reconciling = false;
    if (returned == 0)
        co_return;
    co_await refreshPinsTask();
    if (!alive)
        co_return;
    m_toaster->show(returned == 1 ? QStringLiteral("1 asset was no longer pinned on this node and is queued again.")
                            : QStringLiteral("%1 assets were no longer pinned on this node and are queued again.")
                                  .arg(returned),
              false, true);
}

// ---------------------------------------------------------------- streams

void DashboardController::setupStreams()
{
    for (int project = 0; project < int(m_feeds.size()); ++project) {
        std::unique_ptr<SetsFeed> sets = m_feeds[project]->setsStream();
        connect(sets.get(), &SetsFeed::valueChanged, this,
                [this, project](const QList<SetDocument> &value) { onSets(project, value); });
        connect(sets.get(), &SetsFeed::errorOccurred, this, [project](const QString &message) {
            qInfo().noquote() << QStringLiteral("[Dashboard] sets stream of project %1: %2").arg(project).arg(message);
        });
        m_subscriptions.push_back(std::move(sets));

        std::unique_ptr<PrintsFeed> prints = m_feeds[project]->userPrintsStream(m_uid);
        connect(prints.get(), &PrintsFeed::valueChanged, this,
                [this, project](const QList<OwnedPrint> &value) { onPrints(project, value); });
        connect(prints.get(), &PrintsFeed::errorOccurred, this, [project](const QString &message) {
            qInfo().noquote() << QStringLiteral("[Dashboard] prints stream of project %1: %2").arg(project).arg(message);
        });
        m_subscriptions.push_back(std::move(prints));
    }
}

void DashboardController::onSets(int project, const QList<SetDocument> &sets)
{
    QList<QList<SetDocument>> all = m_cache.setsPerProject();
    all[project] = sets;
    m_cache.setCollection(m_cache.projectIds(), std::move(all), m_cache.printsPerProject());
    m_setsLoaded.insert(project);
    redraw();
    maybeAutoEnqueue();
}

void DashboardController::onPrints(int project, const QList<OwnedPrint> &prints)
{
    QList<QList<OwnedPrint>> all = m_cache.printsPerProject();
    all[project] = prints;
    m_cache.setCollection(m_cache.projectIds(), m_cache.setsPerProject(), std::move(all));
    m_printsLoaded.insert(project);
    redraw();
    maybeAutoEnqueue();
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
        co_await service->enqueueAll(std::move(prints), std::move(sets));
        if (!alive)
            co_return;
        co_await refreshPinsTask();
    } catch (...) {
        // Background step: no message on screen, only the diagnostic line.
        qInfo().noquote() << QStringLiteral("[Dashboard] automatic enqueue failed: ")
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
    m_autoEnqueued = false;
    redraw();
    setupStreams();
}

// ---------------------------------------------------------------- pin rows

QCoro::Task<> DashboardController::refreshPinsTask()
{
    const LifetimeGuard::Token alive = m_guard.token();
    PinService *service = m_pinService;
    QList<Pin> rows = co_await service->repository.getAll();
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
    m_cache.setPins(std::move(pins));
    redraw();
}

void DashboardController::applyPinUpdate(const Pin &pin)
{
    const GroupsCache::RowUpdate update = m_cache.replacePin(pin);
    if (!update.applied)
        return;
    m_tree->refreshLocations(update.locations);
    updateFigures(false);
}

void DashboardController::setInFlight(QSet<QString> keys)
{
    const GroupsCache::InFlightUpdate update = m_cache.changeInFlightKeys(std::move(keys));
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

QString DashboardController::view() const
{
    if (loading())
        return QStringLiteral("loading");
    for (const auto &prints : m_cache.printsPerProject()) {
        if (!prints.isEmpty())
            return QStringLiteral("dashboard");
    }
    return QStringLiteral("empty");
}

QString DashboardController::shownProjectId() const
{
    return m_cache.projectIds().value(shownIndex());
}

QString DashboardController::shownFandomName() const
{
    return fandomName(shownProjectId());
}

QColor DashboardController::accentColor() const
{
    return QColor::fromRgba(fandomColor(shownProjectId()));
}

QObject *DashboardController::kuboServiceObject() const
{
    return m_options.kuboService;
}

bool DashboardController::daemonReady() const
{
    return m_options.kuboService && m_options.kuboService->status() == KuboService::KuboStatus::ready;
}

bool DashboardController::pinAllEnabled() const
{
    return !m_pinningAll && daemonReady() && !m_archive->running();
}

QObject *DashboardController::archiveObject() const
{
    return m_archive;
}

QString DashboardController::cancelButtonText() const
{
    if (m_pinTotal < 1)
        return QStringLiteral("Cancel");
    return QStringLiteral("Cancel (%1/%2)").arg(m_pinDone).arg(m_pinTotal);
}

void DashboardController::redraw(Layout layout)
{
    CollectionTreeModel::Source source;
    source.expandedKeys = &m_expandedKeys;
    source.inFlightKeys = &m_cache.inFlightKeys();
    source.search = m_searchQuery;
    if (view() == u"dashboard") {
        m_cache.ensureBuilt();
        const bool rebuilt = m_cache.generation() != m_modelGeneration;
        m_modelGeneration = m_cache.generation();
        source.fandomPosition = m_cache.groupPositionOf(shownIndex());
        source.groups = &m_cache.groups();
        if (rebuilt || source.fandomPosition != m_modelFandomPosition)
            m_tree->resetSource(source);
        else if (layout == Layout::Relayout)
            m_tree->relayout(source);
    } else if (m_modelFandomPosition != -2) {
        m_tree->resetSource(source);
        source.fandomPosition = -2;
    } else {
        source.fandomPosition = -2;
    }
    m_modelFandomPosition = source.fandomPosition;
    updateFigures(true);
}

void DashboardController::updateFigures(bool structure)
{
    m_fandomCards.clear();
    if (view() != u"dashboard") {
        m_hero = {};
        m_shownErrors = 0;
        m_cardStatics.clear();
        emit changed();
        return;
    }
    const int shown = shownIndex();
    const auto &prints = m_cache.printsPerProject();
    if (structure) {
        // Figures that only the collection changes; a row update leaves them alone.
        const auto &sets = m_cache.setsPerProject();
        const int position = m_cache.groupPositionOf(shown);
        const FandomGroup *group = position >= 0 ? &m_cache.groups().at(position) : nullptr;
        m_hero = heroFigures(sets.value(shown), prints.value(shown), group, {});
        m_cardStatics.clear();
        for (int p = 0; p < int(m_feeds.size()); ++p)
            m_cardStatics.append({int(sets.value(p).size()), distinctItemCount(prints.value(p))});
    }
    for (int p = 0; p < int(m_feeds.size()); ++p) {
        if (prints.value(p).isEmpty())
            continue;
        const FandomCounts counts = m_cache.countsFor(p);
        const QString id = m_cache.projectIds().value(p);
        m_fandomCards.append(QVariantMap{
            {QStringLiteral("projectIndex"), p},
            {QStringLiteral("projectId"), id},
            {QStringLiteral("name"), fandomName(id)},
            {QStringLiteral("color"), QColor::fromRgba(fandomColor(id))},
            {QStringLiteral("setCount"), m_cardStatics.value(p).first},
            {QStringLiteral("itemCount"), m_cardStatics.value(p).second},
            {QStringLiteral("pinned"), counts.pinned},
            {QStringLiteral("total"), counts.total},
            {QStringLiteral("errors"), counts.errors},
            {QStringLiteral("progress"), counts.total == 0 ? 0.0 : double(counts.pinned) / counts.total},
            {QStringLiteral("selected"), p == shown},
        });
    }
    const FandomCounts counts = m_cache.countsFor(shown);
    m_hero.pinned = counts.pinned;
    m_hero.total = counts.total;
    m_shownErrors = counts.errors;
    emit changed();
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
    redraw(Layout::Relayout);
}

void DashboardController::dismissErrorBanner()
{
    m_errorBannerDismissed = true;
    emit changed();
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
    QString title = QStringLiteral("Reset IPFS?");
    QString text = QStringLiteral(
        "This clears the local database that tracks which images have been pinned. Your IPFS node will not be "
        "affected.");
    QString cancelLabel = QStringLiteral("Cancel");
    QString okLabel = QStringLiteral("Reset");
    auto question = m_confirmBroker->confirm(std::move(title), std::move(text), std::move(cancelLabel), std::move(okLabel));
    const bool yes = co_await std::move(question);
    if (!yes)
        co_return;
    co_await service->repository.resetAll();
    if (!alive)
        co_return;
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

void DashboardController::cancelPinAll()
{
    m_cancelRequested = true;
    emit changed();
}

QCoro::Task<> DashboardController::pinAllTask()
{
    const LifetimeGuard::Token alive = m_guard.token();
    PinService *service = m_pinService;
    const int n = int(m_feeds.size());
    const int i = n == 0 ? 0 : std::clamp(m_selectedIndex, 0, n - 1);
    if (m_archive->running())
        co_return;
    QList<OwnedPrint> prints = m_cache.printsPerProject().value(i);
    QList<SetDocument> sets = m_cache.setsPerProject().value(i);

    m_pinningAll = true;
    m_cancelRequested = false;
    m_pinDone = 0;
    m_pinTotal = 0;
    emit changed();
    m_toaster->show(QStringLiteral("Preparing pins…"), false);

    try {
        co_await service->enqueueAll(std::move(prints), std::move(sets));
        const qint64 count = co_await service->repository.countByStatus(PinStatus::pending);
        bool go = true;
        if (count > kPinAllQuestionAbove && alive) {
            QString text = QStringLiteral("Would you like to pin all %1 images associated with your collectibles? "
                                          "This could take several minutes.")
                               .arg(count);
            auto question = m_confirmBroker->confirm(kPinAllTitle, std::move(text), QStringLiteral("Cancel"),
                                    QStringLiteral("Yes, Pin All"));
            go = co_await std::move(question);
            if (!go && alive) {
                m_pinningAll = false;
                m_pinDone = 0;
                m_pinTotal = 0;
                emit changed();
                m_toaster->show(QStringLiteral("Pinning cancelled."), false, true);
            }
        }
        if (go && alive) {
            co_await refreshPinsTask();
        }
        if (go && alive) {
            QSet<QString> keys;
            for (const Pin &pin : m_cache.pins()) {
                if (pin.status == PinStatus::pending)
                    keys.insert(pin.pinKey());
            }
            setInFlight(std::move(keys));
            emit changed();

            DashboardController *self = this;
            std::function<bool()> shouldCancel = [alive, self] { return !alive || self->m_cancelRequested; };
            auto run = service->pinAllPendingWithProgress(std::move(shouldCancel));
            // The run stops at an asset that fails; that is not a success to report.
            std::optional<QString> failure;
            auto it = co_await run.begin();
            while (it != run.end()) {
                if (!alive)
                    break;  // leaving the loop destroys the run before its next asset
                const PinProgress progress = *it;
                m_pinDone = progress.completed;
                m_pinTotal = progress.total;
                if (progress.pin.status == PinStatus::error)
                    failure = progress.pin.errorMessage.value_or(QString());
                applyPinUpdate(progress.pin);
                m_toaster->show(QStringLiteral("Pinning %1/%2…").arg(progress.completed).arg(progress.total), false);
                emit changed();
                co_await ++it;
            }
            if (alive) {
                if (m_cancelRequested)
                    m_toaster->show(QStringLiteral("Pinning cancelled."), false, true);
                else
                    showBatchEndToast(failure);
            }
        }
    } catch (...) {
        if (alive)
            showBatchEndToast(errorText(std::current_exception()));
    }
    if (alive) {
        m_pinningAll = false;
        setInFlight({});
        m_pinDone = 0;
        m_pinTotal = 0;
        emit changed();
        // What the run left pinned is checked against what the node really holds.
        if (daemonReady())
            reconcileWithNode();
    }
}

// ---------------------------------------------------------------- selective pin, unpin

void DashboardController::pinPins(QList<Pin> pins)
{
    pinPinsTask(std::move(pins));
}

QCoro::Task<> DashboardController::pinPinsTask(QList<Pin> pins)
{
    const LifetimeGuard::Token alive = m_guard.token();
    PinService *service = m_pinService;
    QSet<QString> own;
    for (const Pin &pin : pins)
        own.insert(pin.pinKey());
    setInFlight(m_cache.inFlightKeys() | own);
    emit changed();
    m_toaster->show(QStringLiteral("Pinning…"), false);

    try {
        std::optional<QString> failure;
        for (const Pin &row : std::as_const(pins)) {
            // Goes on after a failed asset and after the screen has gone away.
            co_await service->pinAsset(row.nftId, row.assetUrl, row.cid);
            const std::optional<Pin> fresh = co_await service->repository.getOne(row.nftId, row.assetUrl);
            if (fresh && fresh->status == PinStatus::error && !failure)
                failure = fresh->errorMessage.value_or(QString());
            if (fresh && alive) {
                applyPinUpdate(*fresh);
                QSet<QString> keys = m_cache.inFlightKeys();
                keys.remove(fresh->pinKey());
                setInFlight(std::move(keys));
                emit changed();
            }
        }
        if (alive)
            showBatchEndToast(failure);
    } catch (...) {
        if (alive)
            showBatchEndToast(errorText(std::current_exception()));
    }
    if (alive) {
        setInFlight(m_cache.inFlightKeys() - own);
        emit changed();
    }
}

void DashboardController::showBatchEndToast(const std::optional<QString> &failure)
{
    if (failure)
        m_toaster->show(QStringLiteral("Pin failed: ") + *failure, false, true);
    else
        m_toaster->show(QStringLiteral("Pinned successfully."), true, true);
}

void DashboardController::unpinPin(Pin pin)
{
    unpinPinTask(std::move(pin));
}

QCoro::Task<> DashboardController::unpinPinTask(Pin pin)
{
    const LifetimeGuard::Token alive = m_guard.token();
    PinService *service = m_pinService;
    m_toaster->show(QStringLiteral("Unpinning…"), false);
    try {
        co_await service->unpinAsset(std::move(pin));
        if (!alive)
            co_return;
        co_await refreshPinsTask();
        if (alive)
            m_toaster->show(QStringLiteral("Unpinned."), true, true);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (alive)
            m_toaster->show(QStringLiteral("Unpin failed: ") + error, false, true);
    }
}

}  // namespace kolvex
