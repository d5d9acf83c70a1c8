import QtQuick
import Kolvex.Ui

// One horizontal slice of a set card: the tree draws each card as consecutive list rows, so
// every row paints its own part of the card (rounded top, straight middle, rounded bottom).
Item {
    id: root

    property bool roundTop: false
    property bool roundBottom: false
    property color fill: KolTokens.surface

    clip: true

    Rectangle {
        x: 0
        y: root.roundTop ? 0 : -2 * radius
        width: root.width
        height: root.height + (root.roundTop ? 0 : 2 * radius) + (root.roundBottom ? 0 : 2 * radius)
        radius: KolTokens.radiusXl
        color: root.fill
        border.width: 1
        border.color: KolTokens.border
    }
}
