#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "collection/offline_streams.h"
#include "collection/skipped_documents.h"
#include "dashboard/archive_controller.h"
#include "dashboard/collection_feed.h"
#include "dashboard/collection_tree_model.h"
#include "dashboard/confirm_broker.h"
#include "dashboard/dashboard_hero.h"
#include "dashboard/fandom_cards_model.h"
#include "dashboard/fandom_groups.h"
#include "dashboard/groups_cache.h"
#include "dashboard/lifetime_guard.h"
#include "dashboard/operation_gate.h"
#include "dashboard/pin_run_controller.h"
#include "dashboard/toaster.h"
#include "ipfs/kubo_service.h"

namespace kolvex {

class PinService;

struct DashboardOptions {
    std::chrono::milliseconds toastDuration = std::chrono::milliseconds(2200);
    QString email;
    KuboService *kuboService = nullptr;  // Pin All is offered only while it is ready
    // How long the collection must stay unchanged before the assets a change brought get rows:
    // one enqueue for a burst of snapshots.
    std::chrono::milliseconds collectionSettle = std::chrono::milliseconds(500);
};

// The dashboard of a signed-in collector. It holds the collection of every project and the pin
// rows, decides what is shown (loading, empty, the selected fandom, search and expansions) and
// hands the rest to its parts: the pin runs, the toast, the questions to the window, the fandom
// cards, the hero figures and the archive actions (the pin runs and the archive actions take
// turns through one operation gate). Destroying it (sign-out) ends the
// subscriptions; operations still running then finish without touching it.
class DashboardController : public QObject {
    Q_OBJECT
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(kolvex::KuboService *kuboService READ kuboService CONSTANT)
    Q_PROPERTY(kolvex::CollectionTreeModel *tree READ tree CONSTANT)
    Q_PROPERTY(kolvex::FandomCardsModel *fandomCards READ fandomCards CONSTANT)
    Q_PROPERTY(kolvex::DashboardHero *hero READ hero CONSTANT)
    Q_PROPERTY(kolvex::PinRunController *pinRun READ pinRun CONSTANT)
    Q_PROPERTY(kolvex::Toaster *toaster READ toaster CONSTANT)
    Q_PROPERTY(kolvex::ConfirmBroker *confirmBroker READ confirmBroker CONSTANT)
    Q_PROPERTY(kolvex::ArchiveController *archive READ archive CONSTANT)
    Q_PROPERTY(kolvex::OperationGate *operationGate READ operationGate CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(int shownIndex READ shownIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString shownProjectId READ shownProjectId NOTIFY selectionChanged)
    Q_PROPERTY(bool errorBannerDismissed READ errorBannerDismissed NOTIFY failedPinsBannerChanged)
    Q_PROPERTY(bool showFailedPinsBanner READ showFailedPinsBanner NOTIFY failedPinsBannerChanged)
    Q_PROPERTY(bool daemonReady READ daemonReady NOTIFY daemonReadyChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY viewChanged)
    // A live stream of the collection lost its link: the lists shown are the last loaded.
    Q_PROPERTY(bool collectionOffline READ collectionOffline NOTIFY collectionOfflineChanged)

public:
    // What the screen shows: the collection still loading, its loading failed, nothing owned,
    // or the dashboard itself.
    enum class View { Loading, Failed, Empty, Dashboard };
    Q_ENUM(View)

    DashboardController(std::vector<std::unique_ptr<CollectionFeed>> feeds, PinService *pinService, QString uid,
                        DashboardOptions options = {}, QObject *parent = nullptr);
    ~DashboardController() override;

    // Screen start: subscribes to every project and reads the pin rows.
    Q_INVOKABLE void start();

    // ---- what the screens draw ----
    View view() const;
    // "loading", "failed", "empty", "dashboard": the view as the log prints it.
    QString viewName() const;
    bool loading() const;
    // Why the collection could not be loaded: the failure of a stream before its first value
    // (the "failed" view); empty while nothing failed.
    QString loadError() const;
    bool collectionOffline() const { return m_offline.any(); }
    QString email() const { return m_options.email; }
    KuboService *kuboService() const { return m_options.kuboService; }
    CollectionTreeModel *tree() const { return m_tree; }
    FandomCardsModel *fandomCards() const { return m_cards; }
    DashboardHero *hero() const { return m_hero; }
    PinRunController *pinRun() const { return m_pinRun; }
    Toaster *toaster() const { return m_toaster; }
    ConfirmBroker *confirmBroker() const { return m_confirmBroker; }
    // Free space, verify and export.
    ArchiveController *archive() const { return m_archive; }
    // One long operation at a time: Pin All, verify, export, free space.
    OperationGate *operationGate() const { return m_gate; }
    int selectedIndex() const { return m_selectedIndex; }
    int shownIndex() const;
    QString shownProjectId() const;
    bool errorBannerDismissed() const { return m_errorBannerDismissed; }
    bool showFailedPinsBanner() const { return m_hero->errors() > 0 && !m_errorBannerDismissed; }
    bool daemonReady() const { return m_pinRun->daemonReady(); }
    QString searchQuery() const { return m_searchQuery; }

    // ---- state for C++ callers and tests ----
    int projectCount() const { return int(m_feeds.size()); }
    const QList<Pin> &pins() const { return m_cache.pins(); }
    const QSet<QString> &expandedKeys() const { return m_expandedKeys; }
    // The in-flight keys the tree and the figures show (the pin runs' keys, change by change).
    const QSet<QString> &inFlightKeys() const { return m_cache.inFlightKeys(); }
    const QList<QList<SetDocument>> &setsPerProject() const { return m_cache.setsPerProject(); }
    const QList<QList<OwnedPrint>> &printsPerProject() const { return m_cache.printsPerProject(); }
    bool autoEnqueued() const { return m_autoEnqueued; }
    FandomCounts pinsForFandomIndex(int index);
    const QList<FandomGroup> &fandomGroups();
    QList<Pin> pinsForRow(const QString &itemId, const QString &variantId) const;

    // Replaces every in-memory row (what refreshPins does with the rows it read) and redraws.
    void setPins(QList<Pin> pins);
    // Replaces the row with the same nftId and assetUrl; an unknown row is dropped.
    void applyPinUpdate(const Pin &pin);
    void applyPinUpdates(const QList<Pin> &pins);

    // ---- operations; the Task forms are awaited by tests, the slots start them ----
    QCoro::Task<> refreshPinsTask();
    QCoro::Task<> refreshPinsTask(QList<Pin> like);
    QCoro::Task<> resetIpfsTask();
    // Pin All of the fandom shown (Pin All and Retry all).
    QCoro::Task<> pinAllTask();
    // The pin keys of every asset of the signed-in collection, all fandoms.
    QSet<QString> collectionKeys() const;

public slots:
    void refreshPins();
    void syncData();
    void resetIpfs();
    // Shows the help once per home directory; call after the first drawing of the dashboard.
    void maybeShowHelp();
    void pinAll();
    void selectFandom(int index);
    void setSearchQuery(const QString &text);
    void toggleExpansion(const QString &key);
    void dismissErrorBanner();

signals:
    // view, loading, loadError
    void viewChanged();
    // selectedIndex, shownIndex, shownProjectId
    void selectionChanged();
    void searchQueryChanged();
    // errorBannerDismissed, showFailedPinsBanner
    void failedPinsBannerChanged();
    void daemonReadyChanged();
    void collectionOfflineChanged();
    void helpRequested();

private:
    enum class Layout { Keep, Relayout };
    // What the change signals cover, to tell which of them a redraw changed.
    struct ShownState {
        View view = View::Loading;
        QString loadError;
        int selected = 0;
        int shown = 0;
        QString search;
        bool dismissed = false;
        bool banner = false;
    };

    void setupStreams();
    void onSets(int project, const QList<SetDocument> &sets);
    void onStreamError(int project, bool prints, const QString &message);
    void onPrints(int project, const QList<OwnedPrint> &prints);
    void maybeAutoEnqueue();
    QCoro::Task<> runAutoEnqueue();
    // After the first load: rows for the assets that have none yet (a collectible bought while
    // the dashboard is open), handed to the automatic pin.
    void collectionChanged();
    QCoro::Task<> enqueueNewAssets();
    void applyInFlight();
    void redraw(Layout layout = Layout::Keep);
    void updateFigures(bool structure);
    // The figures after a row event, once per turn of the event loop however many rows changed.
    void figuresDue();
    void ensureGroups();
    ShownState shownState() const;
    void emitIfShownChanged();

    LifetimeGuard m_guard;
    std::vector<std::unique_ptr<CollectionFeed>> m_feeds;
    PinService *m_pinService;
    QString m_uid;
    DashboardOptions m_options;

    QSet<int> m_setsLoaded;
    QSet<int> m_printsLoaded;
    QMap<QPair<int, bool>, QString> m_loadErrors;  // (project, prints stream) -> failure
    SkippedDocuments m_skipped;
    OfflineStreams m_offline;
    std::vector<std::unique_ptr<QObject>> m_subscriptions;
    GroupsCache m_cache;
    bool m_autoEnqueued = false;
    bool m_figuresDue = false;
    QTimer m_collectionSettle;
    int m_selectedIndex = 0;
    QString m_searchQuery;
    bool m_errorBannerDismissed = false;
    QSet<QString> m_expandedKeys;
    ShownState m_lastShown;

    Toaster *m_toaster;
    ConfirmBroker *m_confirmBroker;
    OperationGate *m_gate;
    PinRunController *m_pinRun;
    CollectionTreeModel *m_tree;
    FandomCardsModel *m_cards;
    DashboardHero *m_hero;
    ArchiveController *m_archive;
    // What the tree shows: nothing (no dashboard), or the rows of a project and the position of
    // its group (none when it has no group).
    struct TreeShows {
        int project = 0;
        std::optional<int> fandomPosition;
    };
    std::optional<TreeShows> m_treeShows;
    quint64 m_modelGeneration = 0;
    HeroFigures m_heroStatics;                  // what only the collection changes
    QList<QPair<int, int>> m_cardStatics;  // per project: set count, distinct item count
    // The collection generation and shown project the statics were computed for.
    QPair<quint64, int> m_staticsOf{0, -1};
};

}  // namespace kolvex
