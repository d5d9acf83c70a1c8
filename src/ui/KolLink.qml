import QtQuick
// The module's own C++ types (KolAccess) are seen by an explicit import only.
import Kolvex.Ui

// A text link in the brand colour: Tab reaches it, Enter, Space or a click emit activated().
// An Item and not a Control, so its accessible role stays Link.
Text {
    id: link

    signal activated()

    activeFocusOnTab: true
    color: KolTokens.brand
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textSmall
    font.underline: mouse.containsMouse
    elide: Text.ElideRight

    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: link.activated()
    Keys.onReturnPressed: link.activated()
    Keys.onEnterPressed: link.activated()
    Keys.onSpacePressed: link.activated()

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }

    KolFocusRing {
        control: link
        baseRadius: KolTokens.radiusSm
    }
}
