import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui
import Kolvex.Dashboard

// The dashboard over stand-ins for the controller and the KuboService: a small synthetic fandom
// with a set expanded down to its assets, for the screenshot test.
ApplicationWindow {
    id: window
    width: 1180
    height: 780

    property alias kubo: kubo
    property alias controller: controller
    property var expandedModel: rows
    property var collapsedModel: collapsedRows

    QtObject {
        id: kubo
        property int status: 2
        property string errorMessage: ""
        property var lastExitCode: undefined
        property int peerCount: 3
        property string version: "0.30.0"
        property string apiAddress: "127.0.0.1:5001"
        function startDaemon() {}
        function restartDaemon() {}
    }

    QtObject {
        id: controller
        property int view: DashboardController.Dashboard
        property string email: "collector.with.a.rather.long.address@kolvex.test"
        property var kuboService: kubo
        property var tree: rows
        property var fandomCards: ListModel {
            ListElement { projectIndex: 0; name: "Kolvex"; accent: "#FF14A6FF"; setCount: 3; itemCount: 3; pinned: 3; total: 7; selected: true }
            ListElement { projectIndex: 1; name: "PlushClub"; accent: "#FFF7941D"; setCount: 1; itemCount: 1; pinned: 2; total: 2; selected: false }
        }
        property QtObject hero: QtObject {
            property string fandomName: "Kolvex"
            property color accentColor: "#FF14A6FF"
            property int setCount: 3
            property int itemCount: 3
            property int variantCount: 4
            property int pinned: 3
            property int total: 7
            property int errors: 2
            property string percentText: "42.9% replicated"
        }
        property bool showFailedPinsBanner: true
        property QtObject pinRun: QtObject {
            property bool pinningAll: false
            property int done: 0
            property int total: 0
            function cancelPinAll() {}
        }
        property string searchQuery: ""
        property QtObject toaster: QtObject {
            property bool visible: true
            property string message: "Pinned successfully."
            property bool success: true
        }
        property QtObject confirmBroker: QtObject {
            signal confirmRequested(int id, string title, string text, string cancelLabel, string okLabel)
            function answerConfirm(id, yes) {}
        }
        signal helpRequested()
        function start() {}
        function maybeShowHelp() {}
        function selectFandom(i) {}
        function pinAll() {}
        function syncData() {}
        function resetIpfs() {}
        function refreshPins() {}
        function setSearchQuery(t) { searchQuery = t }
        function dismissErrorBanner() { showFailedPinsBanner = false }
    }

    ListModel {
        id: rows
        ListElement {
            kind: CollectionTreeModel.Set; title: "Starter Set"; totalCount: 3; counterText: "1/3 pinned"; progress: 0.33; expanded: true
            hasPinAction: true; anyInFlight: false; subtitle: ""; initials: ""; imageUrl: ""; statusLabel: "Errors"
            statusBackground: "#fbe6e6"; statusForeground: "#c72a2a"; statusKind: "error"; fileName: ""; cid: ""
            truncatedCid: ""; gatewayUrl: ""; pinStatus: ""; pinStatusLabel: ""; pinStatusColor: "black"
            inFlight: false; hasUnpinAction: false; errorMessage: ""
        }
        ListElement {
            kind: CollectionTreeModel.Item; title: "A very long item title that cannot possibly fit in the row and must be elided"
            totalCount: 3; counterText: "1/3"; progress: 0.33; expanded: true; hasPinAction: true; anyInFlight: true
            subtitle: "1 variants · 3 assets"; initials: "AV"; imageUrl: "http://127.0.0.1:9/missing.png"
            statusLabel: "Errors"; statusBackground: "#fbe6e6"; statusForeground: "#c72a2a"; statusKind: "error"
            fileName: ""; cid: ""; truncatedCid: ""; gatewayUrl: ""; pinStatus: ""; pinStatusLabel: ""
            pinStatusColor: "black"; inFlight: false; hasUnpinAction: false; errorMessage: ""
        }
        ListElement {
            kind: CollectionTreeModel.Variant; title: "Holo"; totalCount: 3; counterText: "1/3"; progress: 0.33; expanded: true
            hasPinAction: true; anyInFlight: false; subtitle: ""; initials: ""; imageUrl: ""; statusLabel: "Errors"
            statusBackground: "#fbe6e6"; statusForeground: "#c72a2a"; statusKind: "error"; fileName: ""; cid: ""
            truncatedCid: ""; gatewayUrl: ""; pinStatus: ""; pinStatusLabel: ""; pinStatusColor: "black"
            inFlight: false; hasUnpinAction: false; errorMessage: ""
        }
        ListElement {
            kind: CollectionTreeModel.Asset; title: "front.png"; fileName: "front.png"; imageUrl: ""; totalCount: 0; counterText: ""
            progress: 0; expanded: false; hasPinAction: false; anyInFlight: false; subtitle: ""; initials: ""
            statusLabel: ""; statusBackground: "white"; statusForeground: "black"; statusKind: "pinned"
            cid: "bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy"; truncatedCid: "bafkreig…a4s52zy"
            gatewayUrl: "http://127.0.0.1:8080/ipfs/bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy"
            pinStatus: "pinned"; pinStatusLabel: "pinned"; pinStatusColor: "#0e8c5a"; inFlight: false
            hasUnpinAction: true; errorMessage: "No error details recorded."
        }
        ListElement {
            kind: CollectionTreeModel.Asset; title: "back.png"; fileName: "back.png"; imageUrl: ""; totalCount: 0; counterText: ""
            progress: 0; expanded: false; hasPinAction: true; anyInFlight: false; subtitle: ""; initials: ""
            statusLabel: ""; statusBackground: "white"; statusForeground: "black"; statusKind: "error"; cid: ""
            truncatedCid: ""; gatewayUrl: ""; pinStatus: "error"; pinStatusLabel: "error"; pinStatusColor: "#c72a2a"
            inFlight: false; hasUnpinAction: false; errorMessage: "No error details recorded."
        }
        ListElement {
            kind: CollectionTreeModel.Set; title: "Winter Collection"; totalCount: 2; counterText: "1/2 pinned"; progress: 0.5; expanded: false
            hasPinAction: true; anyInFlight: false; subtitle: ""; initials: ""; imageUrl: ""; statusLabel: "Partial"
            statusBackground: "#e1ecf9"; statusForeground: "#1e68c4"; statusKind: "queued"; fileName: ""; cid: ""
            truncatedCid: ""; gatewayUrl: ""; pinStatus: ""; pinStatusLabel: ""; pinStatusColor: "black"
            inFlight: false; hasUnpinAction: false; errorMessage: ""
        }
    }


    ListModel {
        id: collapsedRows
        ListElement {
            kind: CollectionTreeModel.Set; title: "Starter Set"; totalCount: 3; counterText: "1/3 pinned"; progress: 0.33; expanded: false
            hasPinAction: true; anyInFlight: false; subtitle: ""; initials: ""; imageUrl: ""; statusLabel: "Errors"
            statusBackground: "#fbe6e6"; statusForeground: "#c72a2a"; statusKind: "error"; fileName: ""; cid: ""
            truncatedCid: ""; gatewayUrl: ""; pinStatus: ""; pinStatusLabel: ""; pinStatusColor: "black"
            inFlight: false; hasUnpinAction: false; errorMessage: ""
        }
        ListElement {
            kind: CollectionTreeModel.Set; title: "Winter Collection"; totalCount: 2; counterText: "1/2 pinned"; progress: 0.5; expanded: false
            hasPinAction: true; anyInFlight: false; subtitle: ""; initials: ""; imageUrl: ""; statusLabel: "Partial"
            statusBackground: "#e1ecf9"; statusForeground: "#1e68c4"; statusKind: "queued"; fileName: ""; cid: ""
            truncatedCid: ""; gatewayUrl: ""; pinStatus: ""; pinStatusLabel: ""; pinStatusColor: "black"
            inFlight: false; hasUnpinAction: false; errorMessage: ""
        }
    }

    // The host's desktop integration on a desktop without a tray, launch at login turned on.
    QtObject {
        id: desktop
        property bool launchAtLogin: true
        property bool keepInTray: false
        property bool trayAvailable: false
        function setLaunchAtLogin(on) { launchAtLogin = on }
        function setKeepInTray(on) {}
    }

    DashboardScreen {
        objectName: "screen"
        anchors.fill: parent
        controller: controller
        desktop: desktop
    }
}
