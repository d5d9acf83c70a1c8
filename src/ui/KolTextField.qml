import QtQuick
import QtQuick.Controls.Basic

// The themed text field: white fill, outline in `borderStrong`, `brand` and 2 px when focused and
// `danger` when `error` is set; hint text in inkMuted. Its accessible name is its visible label
// (`label`), else its hint. Qt 6.4 reports no name at all for a password field (the attached
// name() returns "" while passwordEdit is set, which TextField sets from its echo mode), so the
// label is its description there (elsewhere the hint, as TextField has it).
TextField {
    id: control

    property bool error: false
    property string label: ""

    Accessible.role: Accessible.EditableText
    Accessible.name: label.length > 0 ? label : placeholderText
    Accessible.passwordEdit: echoMode === TextInput.Password || echoMode === TextInput.PasswordEchoOnEdit
    // TextField writes its hint into the description whenever accessibility comes on or the hint
    // changes; a password field puts its label back.
    Accessible.onDescriptionChanged: keepDescription()
    onEchoModeChanged: keepDescription()
    onLabelChanged: keepDescription()
    Component.onCompleted: keepDescription()

    function keepDescription() {
        const password = echoMode === TextInput.Password || echoMode === TextInput.PasswordEchoOnEdit
        const wanted = password && label.length > 0 ? label : placeholderText
        if (Accessible.description !== wanted)
            Accessible.description = wanted
    }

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
