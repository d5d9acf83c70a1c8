import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui

// One entry of the Preferences page list: brand tint and bold while its page shows. A TabButton,
// so assistive technology hears a page tab; `checked` follows the window's current page.
TabButton {
    id: control

    Accessible.name: text
    checkable: false
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    implicitHeight: Math.max(36, label.implicitHeight + 16)
    hoverEnabled: true
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textBody
    font.weight: checked ? Font.DemiBold : Font.Normal

    contentItem: Text {
        id: label
        leftPadding: 12
        rightPadding: 12
        text: control.text
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.checked ? KolTokens.brand : KolTokens.ink
    }

    background: Rectangle {
        radius: KolTokens.radiusMd
        color: control.checked ? KolTokens.brandTint : control.hovered ? KolTokens.surfaceMuted : KolTokens.surface

        KolFocusRing {
            control: control
            gap: -2
        }
    }
}
