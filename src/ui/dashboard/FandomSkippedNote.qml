import QtQuick
import Kolvex.Ui

// On a fandom card: the documents of the fandom that could not be read and are left out (the
// rest keeps updating). Hidden when there are none.
Text {
    id: root

    property bool selected: false

    visible: text.length > 0
    wrapMode: Text.Wrap
    maximumLineCount: 3
    elide: Text.ElideRight
    // Warning ink on the card's white (5.0:1); white on the brand fill of the selected card (12:1).
    color: selected ? "white" : KolTokens.warning
    font.family: KolTokens.textFont
    font.pixelSize: 11

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
}
