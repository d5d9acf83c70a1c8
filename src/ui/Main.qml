import QtQuick
import QtQuick.Controls

// The one main window. Start-up sets `errorReport` on failure or `started` on success.
ApplicationWindow {
    id: window

    property string errorReport: ""
    property bool started: false

    title: "Kolvex IPFS"
    width: 1180
    height: 780
    minimumWidth: 780
    minimumHeight: 560
    visible: true
    color: errorReport.length > 0 ? "black" : KolTokens.canvas
    font.family: KolTokens.textFont

    Loader {
        anchors.fill: parent
        sourceComponent: window.errorReport.length > 0 ? errorComponent
                       : window.started ? startedComponent : null
    }

    Component {
        id: errorComponent
        ErrorScreen { report: window.errorReport }
    }

    Component {
        id: startedComponent
        StartupPlaceholder {}
    }
}
