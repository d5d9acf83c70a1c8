import QtQuick
import QtQuick.Controls.Basic

// The themed text field: white fill, hairline outline in `border`, `brand` when focused and
// `danger` when `error` is set; hint text in inkFaint.
TextField {
    id: control

    property bool error: false

    implicitHeight: 42
    leftPadding: 12
    rightPadding: 12
    color: KolTokens.ink
    placeholderTextColor: KolTokens.inkFaint
    selectionColor: KolTokens.brandTint
    selectedTextColor: KolTokens.ink
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textBody
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        implicitWidth: 240
        radius: KolTokens.radiusMd
        color: KolTokens.surface
        border.width: control.activeFocus ? 1.5 : 1
        border.color: control.error ? KolTokens.danger
                    : control.activeFocus ? KolTokens.brand
                    : KolTokens.border
    }
}
