import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui

// The small outlined button of the failed-pins banner.
Button {
    id: control

    property string glyph: ""

    Accessible.role: Accessible.Button
    Accessible.name: text
    // Qt's button takes Space only; Enter presses it too.
    Keys.onReturnPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }
    Keys.onEnterPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }

    implicitHeight: 28
    leftPadding: 10
    rightPadding: 10
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.px(12)
    font.weight: Font.DemiBold
    opacity: enabled ? 1 : 0.5

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 5
            DashGlyph {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.glyph.length > 0
                name: control.glyph
                size: 13
                color: KolTokens.danger
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: KolTokens.danger
            }
        }
    }

    background: Rectangle {
        implicitWidth: 84
        radius: KolTokens.radiusSm
        color: control.down ? KolTokens.dangerBg : control.hovered ? "#FFFFF5F5" : "white"
        border.width: 1
        border.color: "#FFF2C9C9"
        KolFocusRing { control: control; baseRadius: parent.radius }
    }
}
