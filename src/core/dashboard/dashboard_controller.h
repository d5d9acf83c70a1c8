#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "dashboard/collection_feed.h"
#include "dashboard/collection_tree_model.h"
#include "dashboard/confirm_broker.h"
#include "dashboard/fandom_groups.h"
#include "dashboard/groups_cache.h"
#include "dashboard/lifetime_guard.h"
#include "dashboard/toaster.h"

namespace kolvex {

class ArchiveController;
class KuboService;
class PinService;

struct DashboardOptions {
    std::chrono::milliseconds toastDuration = std::chrono::milliseconds(2200);
    QString email;
    KuboService *kuboService = nullptr;  // Pin All is offered only while it is ready
};

// All state and actions of the dashboard of a signed-in collector: the collection of every
// project, the pin rows, the automatic enqueue, Pin All and selective pins, unpin, sync, reset,
// the first-run help, toasts, the fandom selection, expansions and search. The screens draw its
// properties and its tree model and call its slots. Destroying it (sign-out) ends the
// subscriptions; operations still running then finish without touching it.
class DashboardController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString view READ view NOTIFY changed)  // "loading", "empty", "dashboard"
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QObject *kuboService READ kuboServiceObject CONSTANT)
    Q_PROPERTY(kolvex::CollectionTreeModel *tree READ tree CONSTANT)
    Q_PROPERTY(QVariantList fandomCards READ fandomCards NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(int shownIndex READ shownIndex NOTIFY changed)
    Q_PROPERTY(QString shownProjectId READ shownProjectId NOTIFY changed)
    Q_PROPERTY(QString shownFandomName READ shownFandomName NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed)
    Q_PROPERTY(int heroSetCount READ heroSetCount NOTIFY changed)
    Q_PROPERTY(int heroItemCount READ heroItemCount NOTIFY changed)
    Q_PROPERTY(int heroVariantCount READ heroVariantCount NOTIFY changed)
    Q_PROPERTY(int shownPinned READ shownPinned NOTIFY changed)
    Q_PROPERTY(int shownTotal READ shownTotal NOTIFY changed)
    Q_PROPERTY(int shownErrors READ shownErrors NOTIFY changed)
    Q_PROPERTY(double shownProgress READ shownProgress NOTIFY changed)
    Q_PROPERTY(bool shownComplete READ shownComplete NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(bool errorBannerDismissed READ errorBannerDismissed NOTIFY changed)
    Q_PROPERTY(bool showFailedPinsBanner READ showFailedPinsBanner NOTIFY changed)
    Q_PROPERTY(bool pinningAll READ pinningAll NOTIFY changed)
    Q_PROPERTY(bool cancelRequested READ cancelRequested NOTIFY changed)
    Q_PROPERTY(int pinDone READ pinDone NOTIFY changed)
    Q_PROPERTY(int pinTotal READ pinTotal NOTIFY changed)
    Q_PROPERTY(QString cancelButtonText READ cancelButtonText NOTIFY changed)
    Q_PROPERTY(bool daemonReady READ daemonReady NOTIFY changed)
    Q_PROPERTY(bool pinAllEnabled READ pinAllEnabled NOTIFY changed)
    Q_PROPERTY(QObject *archive READ archiveObject CONSTANT)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY changed)
    Q_PROPERTY(kolvex::Toaster *toaster READ toaster CONSTANT)
    Q_PROPERTY(kolvex::ConfirmBroker *confirmBroker READ confirmBroker CONSTANT)

public:
    DashboardController(std::vector<std::unique_ptr<CollectionFeed>> feeds, PinService *pinService, QString uid,
                        DashboardOptions options = {}, QObject *parent = nullptr);
    ~DashboardController() override;

    // Screen start: subscribes to every project and reads the pin rows.
    Q_INVOKABLE void start();

    // ---- properties ----
    QString view() const;
    bool loading() const;
    QString email() const { return m_options.email; }
    QObject *kuboServiceObject() const;
    CollectionTreeModel *tree() const { return m_tree; }
    QVariantList fandomCards() const { return m_fandomCards; }
    int selectedIndex() const { return m_selectedIndex; }
    int shownIndex() const;
    QString shownProjectId() const;
    QString shownFandomName() const;
    QColor accentColor() const;
    int heroSetCount() const { return m_hero.sets; }
    int heroItemCount() const { return m_hero.items; }
    int heroVariantCount() const { return m_hero.variants; }
    int shownPinned() const { return m_hero.pinned; }
    int shownTotal() const { return m_hero.total; }
    int shownErrors() const { return m_shownErrors; }
    double shownProgress() const { return m_hero.progress(); }
    bool shownComplete() const { return m_hero.complete(); }
    QString percentText() const { return m_hero.percentText(); }
    bool errorBannerDismissed() const { return m_errorBannerDismissed; }
    bool showFailedPinsBanner() const { return m_shownErrors > 0 && !m_errorBannerDismissed; }
    bool pinningAll() const { return m_pinningAll; }
    bool cancelRequested() const { return m_cancelRequested; }
    int pinDone() const { return m_pinDone; }
    int pinTotal() const { return m_pinTotal; }
    QString cancelButtonText() const;
    bool daemonReady() const;
    // Not while an archive action runs either.
    bool pinAllEnabled() const;
    // Free space, verify and export.
    ArchiveController *archive() const { return m_archive; }
    QObject *archiveObject() const;
    QString searchQuery() const { return m_searchQuery; }
    Toaster *toaster() const { return m_toaster; }
    ConfirmBroker *confirmBroker() const { return m_confirmBroker; }

    // ---- state for C++ callers and tests ----
    int projectCount() const { return int(m_feeds.size()); }
    const QList<Pin> &pins() const { return m_cache.pins(); }
    QSet<QString> inFlightKeys() const { return m_cache.inFlightKeys(); }
    const QSet<QString> &expandedKeys() const { return m_expandedKeys; }
    const QList<QList<SetDocument>> &setsPerProject() const { return m_cache.setsPerProject(); }
    const QList<QList<OwnedPrint>> &printsPerProject() const { return m_cache.printsPerProject(); }
    bool autoEnqueued() const { return m_autoEnqueued; }
    FandomCounts pinsForFandomIndex(int index);
    const QList<FandomGroup> &fandomGroups();
    QList<Pin> pinsForRow(const QString &itemId, const QString &variantId) const;

    // Replaces every in-memory row (what refreshPins does with the rows it read) and redraws.
    void setPins(QList<Pin> pins);

    // ---- operations; the Task forms are awaited by tests, the slots start them ----
    QCoro::Task<> refreshPinsTask();
    QCoro::Task<> reconcileTask();
    QCoro::Task<> resetIpfsTask();
    QCoro::Task<> pinAllTask();
    QCoro::Task<> pinPinsTask(QList<Pin> pins);
    QCoro::Task<> unpinPinTask(Pin pin);
    void pinPins(QList<Pin> pins);
    void unpinPin(Pin pin);
    // Replaces the row with the same nftId and assetUrl; an unknown row is dropped.
    void applyPinUpdate(const Pin &pin);
    // The end of a pin run or batch: a success only when none of its assets failed and nothing
    // was raised; otherwise "Pin failed: " with the failure's text.
    void showBatchEndToast(const std::optional<QString> &failure);

public slots:
    void refreshPins();
    void syncData();
    void resetIpfs();
    // Shows the help once per home directory; call after the first drawing of the dashboard.
    void maybeShowHelp();
    void pinAll();
    void cancelPinAll();
    void selectFandom(int index);
    void setSearchQuery(const QString &text);
    void toggleExpansion(const QString &key);
    void dismissErrorBanner();
    // Returns rows the daemon no longer holds to pending (not while anything pins), with a toast
    // counting them; runs by itself when the daemon turns ready and after Pin All.
    void reconcileWithNode();

signals:
    void changed();
    void helpRequested();

private:
    enum class Layout { Keep, Relayout };

    void setupStreams();
    void onSets(int project, const QList<SetDocument> &sets);
    void onPrints(int project, const QList<OwnedPrint> &prints);
    void maybeAutoEnqueue();
    QCoro::Task<> runAutoEnqueue();
    void setInFlight(QSet<QString> keys);
    void redraw(Layout layout = Layout::Keep);
    void updateFigures(bool structure);
    void ensureGroups();

    LifetimeGuard m_guard;
    std::vector<std::unique_ptr<CollectionFeed>> m_feeds;
    PinService *m_pinService;
    QString m_uid;
    DashboardOptions m_options;

    QSet<int> m_setsLoaded;
    QSet<int> m_printsLoaded;
    std::vector<std::unique_ptr<QObject>> m_subscriptions;
    GroupsCache m_cache;
    bool m_pinningAll = false;
    bool m_reconciling = false;
    bool m_cancelRequested = false;
    int m_pinDone = 0;
    int m_pinTotal = 0;
    bool m_autoEnqueued = false;
    int m_selectedIndex = 0;
    QString m_searchQuery;
    bool m_errorBannerDismissed = false;
    QSet<QString> m_expandedKeys;

    Toaster *m_toaster;
    ConfirmBroker *m_confirmBroker;
    CollectionTreeModel *m_tree;
    ArchiveController *m_archive;
    int m_modelFandomPosition = -2;
    quint64 m_modelGeneration = 0;
    QVariantList m_fandomCards;
    HeroFigures m_hero;
    QList<QPair<int, int>> m_cardStatics;  // per project: set count, distinct item count
    int m_shownErrors = 0;
};

}  // namespace kolvex
