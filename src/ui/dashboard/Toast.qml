import QtQuick
import Kolvex.Ui

// The transient message: a dark pill with a check-circle on success, a spinner otherwise.
Rectangle {
    id: root

    property string message: ""
    property bool success: false

    implicitWidth: row.implicitWidth + 32
    implicitHeight: 40
    radius: height / 2
    color: KolTokens.ink

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10

        DashGlyph {
            objectName: "toastCheck"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.success
            name: "checkCircle"
            size: 18
            color: "#FF4ADE80"
        }
        KolSpinner {
            objectName: "toastSpinner"
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.success
            size: 15
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        Text {
            objectName: "toastMessage"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, (root.parent ? root.parent.width : 600) - 120)
            text: root.message
            elide: Text.ElideRight
            color: "white"
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.px(13)
            font.weight: Font.Medium
        }
    }
}
