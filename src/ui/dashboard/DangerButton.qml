import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui

// A filled button in the danger colour with white text and an optional leading glyph.
Button {
    id: control

    property string glyph: ""

    Accessible.role: Accessible.Button
    Accessible.name: text
    // Qt's button takes Space only; Enter presses it too.
    Keys.onReturnPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }
    Keys.onEnterPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }
    property real minHeight: 36

    implicitHeight: Math.max(minHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 14
    rightPadding: 14
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textBody
    font.weight: Font.DemiBold

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 7

            DashGlyph {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.glyph.length > 0
                name: control.glyph
                size: 15
                color: "white"
            }
            Text {
                id: label
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: "white"
            }
        }
    }

    background: Rectangle {
        implicitWidth: 80
        radius: KolTokens.radiusMd
        color: control.down ? Qt.darker(KolTokens.danger, 1.25) : control.hovered ? Qt.darker(KolTokens.danger, 1.1) : KolTokens.danger
        KolFocusRing { control: control; baseRadius: parent.radius }
    }
}
