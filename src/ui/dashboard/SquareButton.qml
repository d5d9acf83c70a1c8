import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui

// A bordered toolbar button holding a short text ("…", "?").
AbstractButton {
    id: control

    // The text is a symbol: say what the button does.
    property string accessibleName: text

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    implicitWidth: 36
    implicitHeight: 36
    hoverEnabled: true
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.px(16)
    font.weight: Font.Bold

    contentItem: Text {
        text: control.text
        font: control.font
        color: KolTokens.inkSecondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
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
