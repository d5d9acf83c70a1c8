import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui

// The one main window. Start-up hands it either the app root or a failure report.
ApplicationWindow {
    id: window

    property QtObject app: null
    property string errorReport: ""

    title: "Kolvex IPFS"
    width: 1180
    height: 780
    minimumWidth: 780
    minimumHeight: 560
    visible: true
    color: errorReport.length > 0 ? "black" : KolTokens.canvas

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
        AppRoot { app: window.app }
    }
}
