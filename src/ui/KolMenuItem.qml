import QtQuick
// The module's own C++ types (KolAccess) are seen by an explicit import only: the implicit one is the folder.
import Kolvex.Ui
import QtQuick.Controls

// One row of a KolMenu: padded text in the body style, a tinted hover, and a themed check box
// for checkable rows.
MenuItem {
    id: control

    Accessible.role: checkable ? Accessible.CheckBox : Accessible.MenuItem
    Accessible.name: text
    Accessible.checkable: checkable
    Accessible.checked: checked
    // Qt's menu item takes Space only; Enter picks it too. toggle() flips the check without the
    // toggled signal a press sends, so it is sent here for the handlers that act on it.
    function pick() {
        if (checkable) {
            toggle()
            toggled()
        }
        triggered()
    }
    Keys.onReturnPressed: (event) => { if (enabled) pick(); event.accepted = enabled }
    Keys.onEnterPressed: (event) => { if (enabled) pick(); event.accepted = enabled }

    implicitHeight: Math.max(34, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    spacing: 10
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textBody

    readonly property color textColor: enabled ? KolTokens.ink : KolTokens.inkFaint

    indicator: Rectangle {
        visible: control.checkable
        x: control.leftPadding
        y: (control.height - height) / 2
        width: 16
        height: 16
        radius: 4
        color: control.checked ? KolTokens.brand : KolTokens.surface
        border.color: control.checked ? KolTokens.brand : KolTokens.borderStrong
        opacity: control.enabled ? 1 : 0.5

        KolGlyph {
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: 12
            weight: 2.5
            color: KolTokens.surface
        }
    }

    contentItem: Text {
        leftPadding: control.checkable ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.textColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 200
        radius: KolTokens.radiusSm
        color: control.highlighted && control.enabled ? KolTokens.brandWash : "transparent"
        // The row the arrows reached: the wash alone is too faint to tell it apart.
        border.width: control.highlighted && control.enabled && KolAccess.keyboardFocus ? 2 : 0
        border.color: KolTokens.brand
    }
}
