import QtQuick
import QtQuick.Controls.Basic

// Pins one row: a download glyph. While `busy` it is faint and ignores taps.
AbstractButton {
    id: control

    Accessible.role: Accessible.Button
    Accessible.name: text.length > 0 ? text : qsTr("Pin")
    // Used in the tree's rows only: the row is the Tab stop and carries this action as a key.
    focusPolicy: Qt.NoFocus
    Keys.onReturnPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }
    Keys.onEnterPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }

    property bool busy: false

    readonly property color glyphColor: busy ? KolTokens.inkFaint : KolTokens.inkMuted

    enabled: !busy
    implicitWidth: 28
    implicitHeight: 28
    hoverEnabled: true

    contentItem: Item {
        KolGlyph {
            anchors.centerIn: parent
            name: "download"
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
        color: control.hovered && control.enabled ? KolTokens.surfaceMuted : "transparent"
    }
}
