import QtQuick
import Kolvex.Ui

// The transient message: a dark pill with a check-circle on success, a spinner otherwise.
Rectangle {
    id: root

    property string message: ""
    property bool success: false

    implicitWidth: row.width + 32
    implicitHeight: 40
    radius: height / 2
    color: KolTokens.ink

    // Placed by anchors, not a Row: the progress text changes every frame, and a Row would move
    // the pieces in the next frame's polish and ask for one more frame to show nothing new.
    Item {
        id: row
        anchors.centerIn: parent
        width: mark.width + 10 + message.width
        height: Math.max(mark.height, message.height)

        Item {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            width: root.success ? check.width : spinner.width
            height: root.success ? check.height : spinner.height

            DashGlyph {
                id: check
                objectName: "toastCheck"
                visible: root.success
                name: "checkCircle"
                size: 18
                color: "#FF4ADE80"
            }
            KolSpinner {
                id: spinner
                objectName: "toastSpinner"
                visible: !root.success
                size: 15
                color: Qt.rgba(1, 1, 1, 0.7)
            }
        }
        Text {
            id: message
            objectName: "toastMessage"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            x: mark.width + 10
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
