import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui

// The one main window. Start-up hands it, through `startup`, either the app root or a failure
// report; the host hands it the desktop integration (launch at login, tray), which may be absent.
ApplicationWindow {
    id: window

    required property AppStartup startup
    readonly property KolvexIpfsApp app: startup.app
    readonly property string errorReport: startup.errorReport
    property QtObject desktop: null

    title: qsTr("Kolvex IPFS")
    width: 1180
    height: 780
    minimumWidth: 780
    minimumHeight: 560
    visible: true
    color: errorReport.length > 0 ? "black" : KolTokens.canvas
    // A right-to-left language (its catalog sets the application's direction) mirrors the layouts.
    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    // Kept in the tray: closing hides the window, and the app (and its daemon) goes on.
    onClosing: close => {
        if (window.desktop && window.desktop.keepInTray) {
            close.accepted = false
            window.hide()
        }
    }

    QuitShortcut {
        objectName: "quitShortcut"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    Loader {
        anchors.fill: parent
        sourceComponent: window.errorReport.length > 0 ? errorComponent
                       : window.app ? rootComponent : null
    }

    Component {
        id: errorComponent
        ErrorScreen { report: window.errorReport }
    }

    Component {
        id: rootComponent
        AppRoot {
            app: window.app
            desktop: window.desktop
        }
    }
}
