import QtQuick
import QtQuick.Controls.Basic

// Unpins one row: an upload glyph in the danger colour; always enabled.
AbstractButton {
    id: control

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
        color: control.hovered ? KolTokens.dangerBg : "transparent"
    }
}
