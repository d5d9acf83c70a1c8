import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui

// A bordered toolbar button holding a short text ("…", "?").
AbstractButton {
    id: control

    implicitWidth: 36
    implicitHeight: 36
    hoverEnabled: true
    font.family: KolTokens.textFont
    font.pixelSize: 16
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
        border.color: KolTokens.border
    }
}
