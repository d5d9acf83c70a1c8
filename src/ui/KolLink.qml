import QtQuick
// The module's own C++ types (KolAccess) are seen by an explicit import only: the implicit one is the folder.
import Kolvex.Ui

// A text link: read as a link (Qt 6.4 reads a Text item as static text whatever role it is given,
// and a Controls button sets its own role back when accessibility comes on, so the text sits in a
// plain item), reached with Tab, taken with Enter, Space, a click or a screen reader's press, with
// its focus ring and a pointing hand. `active: false` makes it plain text, not focusable.
Item {
    id: control

    property alias text: label.text
    property alias font: label.font
    property alias color: label.color
    property alias horizontalAlignment: label.horizontalAlignment
    property bool active: true
    // false where a container (a tree row) is the Tab stop and takes the link's action as a key
    property bool tabStop: true
    readonly property bool hovered: hover.hovered

    signal clicked()

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    activeFocusOnTab: active && tabStop
    Accessible.role: active ? Accessible.Link : Accessible.StaticText
    Accessible.name: text
    Accessible.focusable: active
    Accessible.onPressAction: if (active) clicked()
    Keys.onReturnPressed: if (active) clicked()
    Keys.onEnterPressed: if (active) clicked()
    Keys.onSpacePressed: if (active) clicked()

    Text {
        id: label
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        color: KolTokens.brand
        font.family: KolTokens.textFont
        font.pixelSize: KolTokens.textSmall
        font.weight: Font.Medium
        font.underline: control.active && hover.hovered
    }
    KolFocusRing {
        control: control
        baseRadius: 2
    }
    HoverHandler {
        id: hover
        enabled: control.active
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: control.active
        onTapped: control.clicked()
    }
}
