import QtQuick
import QtQuick.Controls.Basic

// Unpins one row: an upload glyph in the danger colour; always enabled.
AbstractButton {
    id: control

    Accessible.role: Accessible.Button
    Accessible.name: text.length > 0 ? text : qsTr("Unpin")
    // Used in the tree's rows only: the row is the Tab stop and carries this action as a key.
    focusPolicy: Qt.NoFocus
    Keys.onReturnPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }
    Keys.onEnterPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }

    readonly property color glyphColor: KolTokens.danger

    implicitWidth: 28
    implicitHeight: 28
    hoverEnabled: true

    contentItem: Item {
        KolGlyph {
            anchors.centerIn: parent
            name: "upload"
            size: 18
            color: control.glyphColor
        }
    }

    background: Rectangle {
        radius: KolTokens.radiusSm

        KolFocusRing {
            control: control
            baseRadius: parent.radius
            gap: 1
        }
        color: control.hovered ? KolTokens.dangerBg : "transparent"
    }
}
