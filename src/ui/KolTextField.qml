import QtQuick
import QtQuick.Controls.Basic

// The themed text field: white fill, outline in `borderStrong`, `brand` and 2 px when focused and
// `danger` when `error` is set; hint text in inkMuted. Its accessible name is its visible label
// (`label`), else its hint.
TextField {
    id: control

    property bool error: false
    property string label: ""

    Accessible.role: Accessible.EditableText
    Accessible.name: label.length > 0 ? label : placeholderText
    Accessible.passwordEdit: echoMode === TextInput.Password || echoMode === TextInput.PasswordEchoOnEdit

    implicitHeight: Math.max(42, contentHeight + 16)
    leftPadding: 12
    rightPadding: 12
    color: KolTokens.ink
    placeholderTextColor: KolTokens.inkMuted
    selectionColor: KolTokens.brandTint
    selectedTextColor: KolTokens.ink
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textBody
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        implicitWidth: 240
        radius: KolTokens.radiusMd
        color: KolTokens.surface
        border.width: control.activeFocus ? 2 : 1
        border.color: control.error ? KolTokens.danger
                    : control.activeFocus ? KolTokens.brand
                    : KolTokens.borderStrong
    }
}
