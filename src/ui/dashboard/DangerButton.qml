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

    // Glyph and label placed by anchors, not a Row: a label that changes every frame (a running
    // count) moves them at once, not in the next frame's polish, which would ask for one more frame.
    contentItem: Item {
        implicitWidth: content.width
        implicitHeight: content.height

        Item {
            id: content
            anchors.centerIn: parent
            width: (glyph.visible ? glyph.width + 7 : 0) + label.implicitWidth
            height: Math.max(glyph.visible ? glyph.height : 0, label.implicitHeight)

            DashGlyph {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                visible: control.glyph.length > 0
                name: control.glyph
                size: 15
                color: "white"
            }
            Text {
                id: label
                objectName: "buttonLabel"
                x: glyph.visible ? glyph.width + 7 : 0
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
