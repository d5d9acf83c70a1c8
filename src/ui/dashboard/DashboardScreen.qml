import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Kolvex.Ui

// The screen of a signed-in collector, drawn from the DashboardController: the loading
// indicator, the empty state or the dashboard (sidebar and main area), the toast, and the
// dialogs the controller asks for.
Item {
    id: root

    property var controller: null
    property var kubo: controller ? controller.kuboService : null
    property var archive: controller && controller.archive ? controller.archive : null
    property string email: controller ? controller.email : ""
    property string appVersion: KolvexConfig.appVersion
    // The host's launch-at-login and tray toggles; null where there is no host (tests).
    property var desktop: null
    // Starts the controller's subscriptions when the screen is created; the host may start it
    // itself instead.
    property bool startController: true

    readonly property int view: controller ? controller.view : DashboardController.Loading
    property bool _helpChecked: false

    signal signOutRequested()

    Component.onCompleted: {
        if (controller && startController)
            controller.start()
    }

    // The first-run help waits for the screen's first frame.
    Connections {
        target: root.Window.window
        enabled: !root._helpChecked
        function onFrameSwapped() {
            if (root._helpChecked || !root.controller)
                return
            root._helpChecked = true
            root.controller.maybeShowHelp()
        }
    }

    Connections {
        target: root.controller ? root.controller.confirmBroker : null
        function onConfirmRequested(id, title, text, cancelLabel, okLabel) {
            confirmDialog.ask(id, title, text, cancelLabel, okLabel)
        }
    }

    Connections {
        target: root.controller
        function onHelpRequested() { helpDialog.open() }
    }

    Rectangle {
        anchors.fill: parent
        color: KolTokens.canvas
    }

    KolSpinner {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        visible: root.view === DashboardController.Loading
        size: 36
        color: KolTokens.brand
    }

    Loader {
        objectName: "emptyStateLoader"
        anchors.fill: parent
        active: root.view === DashboardController.Empty
        sourceComponent: EmptyState {
            objectName: "emptyState"
            userLabel: root.email
            onSignOut: root.signOutRequested()
            onRefresh: if (root.controller) root.controller.refreshPins()
        }
    }

    RowLayout {
        id: dashboard
        objectName: "dashboard"
        anchors.fill: parent
        visible: root.view === DashboardController.Dashboard
        spacing: 0

        Sidebar {
            objectName: "sidebar"
            Layout.preferredWidth: 264
            Layout.fillHeight: true
            fandoms: root.controller ? root.controller.fandomCards : null
            kubo: root.kubo
            email: root.email
            appVersion: root.appVersion
            onSelectFandom: index => { if (root.controller) root.controller.selectFandom(index) }
            onSignOut: root.signOutRequested()
        }

        MainArea {
            objectName: "mainArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            kubo: root.kubo
            desktop: root.desktop
            treeModel: root.controller ? root.controller.tree : null
            title: root.controller ? root.controller.hero.fandomName : ""
            accent: root.controller ? root.controller.hero.accentColor : KolTokens.brand
            setCount: root.controller ? root.controller.hero.setCount : 0
            itemCount: root.controller ? root.controller.hero.itemCount : 0
            variantCount: root.controller ? root.controller.hero.variantCount : 0
            pinned: root.controller ? root.controller.hero.pinned : 0
            total: root.controller ? root.controller.hero.total : 0
            percentText: root.controller ? root.controller.hero.percentText : ""
            failedCount: root.controller ? root.controller.hero.errors : 0
            failedBannerShown: root.controller ? root.controller.showFailedPinsBanner : false
            pinningAll: root.controller ? root.controller.pinRun.pinningAll : false
            pinDone: root.controller ? root.controller.pinRun.done : 0
            pinTotal: root.controller ? root.controller.pinRun.total : 0
            searchText: root.controller ? root.controller.searchQuery : ""
            archiveRunning: root.archive ? root.archive.running : false
            archiveEnabled: root.archive ? root.archive.actionsEnabled : false
            archiveDone: root.archive ? root.archive.done : 0
            archiveTotal: root.archive ? root.archive.total : 0
            onVerifyRequested: if (root.archive) root.archive.verifyPins()
            onFreeSpaceRequested: if (root.archive) root.archive.freeSpace()
            onExportRequested: allFandoms => {
                exportDialog.allFandoms = allFandoms
                exportDialog.open()
            }
            onPinAllRequested: if (root.controller) root.controller.pinAll()
            onCancelRequested: {
                if (root.archive && root.archive.running)
                    root.archive.cancel()
                else if (root.controller)
                    root.controller.pinRun.cancelPinAll()
            }
            onSyncRequested: if (root.controller) root.controller.syncData()
            onResetRequested: if (root.controller) root.controller.resetIpfs()
            onHelpRequested: helpDialog.open()
            onSearchEdited: text => { if (root.controller) root.controller.setSearchQuery(text) }
            onDismissFailedBanner: if (root.controller) root.controller.dismissErrorBanner()
        }
    }

    Toast {
        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        visible: !!(root.controller && root.controller.toaster.visible) && root.view === DashboardController.Dashboard
        message: root.controller ? root.controller.toaster.message : ""
        success: root.controller ? root.controller.toaster.success : false
    }

    // The platform's folder dialog; the archive's file names come from the CIDs alone.
    FolderDialog {
        id: exportDialog
        objectName: "exportDialog"
        property bool allFandoms: false
        title: allFandoms ? "Export the archive of every fandom" : "Export the archive of " + (root.controller ? root.controller.hero.fandomName : "")
        onAccepted: if (root.archive) root.archive.exportArchive(selectedFolder, allFandoms)
    }

    HelpDialog {
        id: helpDialog
        objectName: "helpDialog"
    }

    ConfirmDialog {
        id: confirmDialog
        objectName: "confirmDialog"
        onAnswered: (id, yes) => { if (root.controller) root.controller.confirmBroker.answerConfirm(id, yes) }
    }
}
