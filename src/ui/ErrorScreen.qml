import QtQuick
import QtQuick.Controls

// Shown instead of the app when start-up fails: the failure's text, a blank line, the stack.
Rectangle {
    id: root

    property string report: ""

    color: "black"

    ScrollView {
        anchors.fill: parent
        anchors.margins: 24

        TextEdit {
            objectName: "errorReportText"
            text: root.report
            readOnly: true
            selectByMouse: true
            color: "red"
            wrapMode: TextEdit.Wrap
            font.family: "JetBrains Mono"
            font.pointSize: 12
        }
    }
}
