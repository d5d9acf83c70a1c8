import QtQuick
import QtQuick.Controls

// The app's drop-down menu: a raised surface with the card radius and border, so it sits with
// the cards and dialogs instead of the bare default frame.
Menu {
    id: control

    padding: 6
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textBody

    delegate: KolMenuItem {}

    background: Rectangle {
        implicitWidth: 220
        radius: KolTokens.radiusLg
        color: KolTokens.surface
        border.color: KolTokens.border
        border.width: 1
    }
}
