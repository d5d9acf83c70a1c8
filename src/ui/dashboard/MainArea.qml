import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// The main area: the toolbar over one scrolling list holding the banners, the hero strip and the
// set cards of the fandom shown.
Rectangle {
    id: root

    // The KuboService's status, last exit code and API address.
    property int daemonStatus: KuboService.Idle
    property var lastExitCode: undefined
    property string apiAddress: ""
    // The daemon's failure text, from the service.
    property string daemonErrorText: ""
    property var desktop: null
    property CollectionTreeModel treeModel: null
    property string title: ""
    property color accent: KolTokens.brand
    property int setCount: 0
    property int itemCount: 0
    property int variantCount: 0
    property int pinned: 0
    property int total: 0
    property string percentText: ""
    property int failedCount: 0
    property bool failedBannerShown: false
    property bool collectionOffline: false
    property bool signInRenewalFailing: false
    property bool pinningAll: false
    property int pinDone: 0
    property int pinTotal: 0
    property string searchText: ""
    property bool archiveRunning: false
    property bool archiveEnabled: false
    property int archiveDone: 0
    property int archiveTotal: 0

    readonly property bool daemonReady: daemonStatus === KuboService.Ready

    signal pinAllRequested()
    signal viewLogsRequested()
    signal retryDaemonRequested()
    signal cancelRequested()
    signal syncRequested()
    signal resetRequested()
    signal verifyRequested()
    signal freeSpaceRequested()
    signal exportRequested(bool allFandoms)
    signal helpRequested()
    signal searchEdited(string text)
    signal dismissFailedBanner()

    color: KolTokens.canvas

    Toolbar {
        id: toolbar
        objectName: "toolbar"
        width: parent.width
        title: root.title
        desktop: root.desktop
        pinningAll: root.pinningAll
        pinDone: root.pinDone
        pinTotal: root.pinTotal
        daemonReady: root.daemonReady
        searchText: root.searchText
        archiveRunning: root.archiveRunning
        archiveEnabled: root.archiveEnabled
        archiveDone: root.archiveDone
        archiveTotal: root.archiveTotal
        onVerifyRequested: root.verifyRequested()
        onFreeSpaceRequested: root.freeSpaceRequested()
        onExportRequested: allFandoms => root.exportRequested(allFandoms)
        onPinAllRequested: root.pinAllRequested()
        onCancelRequested: root.cancelRequested()
        onSyncRequested: root.syncRequested()
        onResetRequested: root.resetRequested()
        onHelpRequested: root.helpRequested()
        onSearchEdited: text => root.searchEdited(text)
    }

    CollectionTree {
        id: tree
        objectName: "collectionTree"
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

                DaemonErrorBanner {
                    objectName: "daemonErrorBanner"
                    Layout.fillWidth: true
                    visible: root.daemonStatus === KuboService.Error
                    lastExitCode: root.lastExitCode
                    address: root.apiAddress
                    errorText: root.daemonErrorText
                    onRetryRequested: root.retryDaemonRequested()
                    onViewLogsRequested: root.viewLogsRequested()
                }

                ErrorBanner {
                    objectName: "failedPinsBanner"
                    Layout.fillWidth: true
                    visible: root.failedBannerShown
                    count: root.failedCount
                    retryEnabled: !root.pinningAll && !root.archiveRunning
                    onRetryAll: root.pinAllRequested()
                    onDismiss: root.dismissFailedBanner()
                }

                HeroStrip {
                    objectName: "heroStrip"
                    Layout.fillWidth: true
                    title: root.title
                    accent: root.accent
                    setCount: root.setCount
                    itemCount: root.itemCount
                    variantCount: root.variantCount
                    pinned: root.pinned
                    total: root.total
                    percentText: root.percentText
                }
            }
        }
    }
}
