import QtQuick
import QtQuick.Controls.Basic

// The outlined (secondary) button: inkSecondary label with a hairline border, at least
// `minHeight` high.
Button {
    id: control

    Accessible.role: Accessible.Button
    Accessible.name: text
    focusPolicy: Qt.StrongFocus
    // Qt's button takes Space only; Enter activates it too.
    Keys.onReturnPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }
    Keys.onEnterPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }

    property string glyph: ""
    property real minHeight: 36

    implicitHeight: Math.max(minHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 14
    rightPadding: 14
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textBody
    font.weight: Font.Medium

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8

            KolGlyph {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.glyph.length > 0
                name: control.glyph
                size: 16
                color: label.color
            }

            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.enabled ? KolTokens.inkSecondary : KolTokens.inkFaint
            }
        }
    }

    background: Rectangle {
        implicitWidth: 100
        radius: KolTokens.radiusMd
        color: control.down ? KolTokens.surfaceMuted : control.hovered ? KolTokens.canvas : KolTokens.surface
        border.width: 1
        border.color: KolTokens.borderStrong

        KolFocusRing {
            control: control
            baseRadius: parent.radius
        }
    }
}
