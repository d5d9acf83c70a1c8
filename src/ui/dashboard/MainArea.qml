import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// The main area: the toolbar over one scrolling list holding the banners, the hero strip and the
// set cards of the fandom shown.
Rectangle {
    id: root

    required property PinRunController pinRun
    required property ArchiveController archive
    // The fandom shown: its name, accent and figures.
    required property DashboardHero hero
    // The KuboService's status, last exit code and API address.
    property int daemonStatus: KuboService.Idle
    property int lastExitCode: 0
    property bool hasExitCode: false
    property string apiAddress: ""
    // The daemon's failure text, from the service.
    property string daemonErrorText: ""
    property var desktop: null
    property CollectionTreeModel treeModel: null
    property ReplicationController replication: null
    property bool failedBannerShown: false
    property bool collectionOffline: false
    property bool signInRenewalFailing: false
    property string searchText: ""

    readonly property bool daemonReady: daemonStatus === KuboService.Ready

    signal pinAllRequested()
    signal viewLogsRequested()
    signal retryDaemonRequested()
    signal syncRequested()
    signal resetRequested()
    signal exportRequested(bool allFandoms)
    signal helpRequested()
    signal preferencesRequested()
    signal searchEdited(string text)
    signal dismissFailedBanner()

    color: KolTokens.canvas

    Toolbar {
        id: toolbar
        objectName: "toolbar"
        width: parent.width
        pinRun: root.pinRun
        archive: root.archive
        title: root.hero.fandomName
        desktop: root.desktop
        daemonReady: root.daemonReady
        searchText: root.searchText
        onExportRequested: allFandoms => root.exportRequested(allFandoms)
        onPinAllRequested: root.pinAllRequested()
        onSyncRequested: root.syncRequested()
        onResetRequested: root.resetRequested()
        onHelpRequested: root.helpRequested()
        onPreferencesRequested: root.preferencesRequested()
        onSearchEdited: text => root.searchEdited(text)
    }

    CollectionTree {
        id: tree
        objectName: "collectionTree"
        replication: root.replication
        anchors.top: toolbar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: root.treeModel

        header: Item {
            width: tree.width
            height: headerColumn.implicitHeight + 40
            // A banner that comes or goes while the list was at its top keeps the top in view
            // (the list keeps its first row in place, so the distance grows by the change).
            property real lastHeight: height
            onHeightChanged: {
                const delta = height - lastHeight
                lastHeight = height
                Qt.callLater(() => {
                    if (!tree)
                        return  // the area went away before the call
                    if (tree.contentY - tree.originY - delta < 60)
                        tree.scrollToTop()
                })
            }

            ColumnLayout {
                id: headerColumn
                x: tree.sideMargin
                y: 20
                width: parent.width - 2 * tree.sideMargin
                spacing: 14

                OfflineBanner { objectName: "offlineBanner"; Layout.fillWidth: true; offline: root.collectionOffline; renewalFailing: root.signInRenewalFailing }
                OfflineBanner { objectName: "replicationBanner"; Layout.fillWidth: true; notice: root.replication ? root.replication.bannerText : "" }

                DaemonErrorBanner {
                    objectName: "daemonErrorBanner"
                    Layout.fillWidth: true
                    visible: root.daemonStatus === KuboService.Error
                    lastExitCode: root.lastExitCode
                    hasExitCode: root.hasExitCode
                    address: root.apiAddress
                    errorText: root.daemonErrorText
                    onRetryRequested: root.retryDaemonRequested()
                    onViewLogsRequested: root.viewLogsRequested()
                }

                ErrorBanner {
                    objectName: "failedPinsBanner"
                    Layout.fillWidth: true
                    visible: root.failedBannerShown
                    count: root.hero.errors
                    retryEnabled: !root.pinRun.pinningAll && !root.archive.running
                    onRetryAll: root.pinAllRequested()
                    onDismiss: root.dismissFailedBanner()
                }

                HeroStrip {
                    objectName: "heroStrip"
                    Layout.fillWidth: true
                    title: root.hero.fandomName
                    remoteFigures: root.replication ? (root.replication.overallFigures, root.replication.remoteFigures(root.hero.projectId)) : []
                    accent: root.hero.accentColor
                    setCount: root.hero.setCount
                    itemCount: root.hero.itemCount
                    variantCount: root.hero.variantCount
                    pinned: root.hero.pinned
                    total: root.hero.total
                    percentText: root.hero.percentText
                }
            }
        }
    }
}
