import QtQuick
import Kolvex.Ui

// A short piece of code (an address, a port) in a small rounded monospaced box, set inline with
// body text of the given colour.
Rectangle {
    id: root

    property string text: ""
    property color textColor: KolTokens.ink
    property real pixelSize: 12

    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight + 4
    radius: 4
    color: "white"
    border.width: 1
    border.color: KolTokens.border

    Text {
        id: label
        objectName: "codeChipText"
        anchors.centerIn: parent
        text: root.text
        color: root.textColor
        font.family: KolTokens.monoFont
        font.pixelSize: root.pixelSize
        font.weight: Font.Medium
    }
}
