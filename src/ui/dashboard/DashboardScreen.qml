import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Kolvex.Ui
import Kolvex.Preferences

// The screen of a signed-in collector, drawn from the DashboardController: the loading
// indicator, the empty state or the dashboard (sidebar and main area), the toast, and the
// dialogs the controller asks for.
Item {
    id: root

    required property DashboardController controller
    // The sign-in could not be renewed lately (AuthService.renewalFailing).
    property bool signInRenewalFailing: false
    readonly property KuboService kubo: controller.kuboService
    readonly property ArchiveController archive: controller.archive
    property string email: controller.email
    property string appVersion: KolvexConfig.appVersion
    // The app's own recent log lines, for the log view; null where there is none.
    property LogBook appLog: null
    // The host's launch-at-login and tray toggles; null where there is no host (tests).
    property var desktop: null
    // Starts the controller's subscriptions when the screen is created; the host may start it
    // itself instead.
    property bool startController: true
    // The Preferences window's pages (the app root's); null leaves Preferences closed (tests).
    property PreferencesController preferences: null
    // Remote copies of the collection: the Replication page and the remote figures.
    property ReplicationController replication: null

    readonly property int view: controller.view
    property bool _helpChecked: false

    signal signOutRequested()

    // Opens the Preferences window (made on first use) at the page of key, or where it was.
    function openPreferences(key) {
        if (!root.preferences)
            return
        preferencesLoader.active = true
        const window = preferencesLoader.item
        window.showPage(key && key.length > 0 ? key : window.currentKey)
    }

    PreferencesShortcut {
        objectName: "preferencesShortcut"
        enabled: root.preferences !== null
        onActivated: root.openPreferences("")
    }

    Loader {
        id: preferencesLoader
        objectName: "preferencesLoader"
        active: false
        sourceComponent: PreferencesWindow {
            objectName: "preferencesWindow"
            preferences: root.preferences
            replication: root.replication
            transientParent: root.Window.window
        }
    }

    Component.onCompleted: {
        if (startController)
            controller.start()
    }

    // The first-run help waits for the screen's first frame.
    Connections {
        target: root.Window.window
        enabled: !root._helpChecked
        function onFrameSwapped() {
            if (root._helpChecked)
                return
            root._helpChecked = true
            root.controller.maybeShowHelp()
        }
    }

    Connections {
        target: root.controller.confirmBroker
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
            onRefresh: root.controller.refreshPins()
            preferencesAvailable: root.preferences !== null
            onPreferencesRequested: root.openPreferences("peers")
        }
    }

    Loader {
        objectName: "loadFailedLoader"
        anchors.fill: parent
        active: root.view === DashboardController.Failed
        sourceComponent: LoadFailedState {
            objectName: "loadFailedState"
            message: root.controller.loadError
            onRetry: root.controller.syncData()
            onSignOut: root.signOutRequested()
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
            fandoms: root.controller.fandomCards
            replication: root.replication
            kubo: root.kubo
            email: root.email
            appVersion: root.appVersion
            onSelectFandom: index => { root.controller.selectFandom(index) }
            onPeersRequested: root.openPreferences("peers")
            onSignOut: root.signOutRequested()
        }

        MainArea {
            objectName: "mainArea"
            replication: root.replication
            Layout.fillWidth: true
            Layout.fillHeight: true
            daemonStatus: root.kubo.status
            lastExitCode: root.kubo.lastExitCode
            hasExitCode: root.kubo.hasExitCode
            apiAddress: root.kubo.apiAddress
            daemonErrorText: root.kubo.errorMessage
            pinRun: root.controller.pinRun
            archive: root.archive
            hero: root.controller.hero
            desktop: root.desktop
            treeModel: root.controller.tree
            failedBannerShown: root.controller.showFailedPinsBanner
            collectionOffline: root.controller.collectionOffline
            signInRenewalFailing: root.signInRenewalFailing
            searchText: root.controller.searchQuery
            onExportRequested: allFandoms => {
                exportDialog.allFandoms = allFandoms
                exportDialog.open()
            }
            onPinAllRequested: root.controller.pinAll()
            onRetryDaemonRequested: root.kubo.startDaemon()
            onSyncRequested: root.controller.syncData()
            onResetRequested: root.controller.resetIpfs()
            onHelpRequested: helpDialog.open()
            onPreferencesRequested: root.openPreferences("")
            onViewLogsRequested: logDialog.open()
            onSearchEdited: text => { root.controller.setSearchQuery(text) }
            onDismissFailedBanner: root.controller.dismissErrorBanner()
        }
    }

    Toast {
        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        visible: root.controller.toaster.visible && root.view === DashboardController.Dashboard
        message: root.controller.toaster.message
        success: root.controller.toaster.success
    }

    // The platform's folder dialog; the archive's file names come from the CIDs alone.
    FolderDialog {
        id: exportDialog
        objectName: "exportDialog"
        property bool allFandoms: false
        title: allFandoms ? qsTr("Export the archive of every fandom") : qsTr("Export the archive of %1").arg(root.controller.hero.fandomName)
        onAccepted: root.archive.exportArchive(selectedFolder, allFandoms)
    }

    LogDialog {
        id: logDialog
        objectName: "logDialog"
        daemonLog: root.kubo.daemonLog
        appLog: root.appLog
    }

    HelpDialog {
        id: helpDialog
        objectName: "helpDialog"
    }

    ConfirmDialog {
        id: confirmDialog
        objectName: "confirmDialog"
        onAnswered: (id, yes) => { root.controller.confirmBroker.answerConfirm(id, yes) }
    }
}
