import QtQuick
import Kolvex.Ui

// One diagnostic of the daemon error banner: the label in small bold capitals above a
// monospaced value.
Column {
    property string label: ""
    property string value: ""

    spacing: 2

    Text {
        text: parent.label.toUpperCase()
        color: "#FF7C2222"
        opacity: 0.75
        font.family: KolTokens.textFont
        font.pixelSize: KolTokens.px(10)
        font.weight: Font.Bold
        font.letterSpacing: 0.5
    }
    Text {
        objectName: "diagValue"
        text: parent.value
        color: "#FF7C2222"
        font.family: KolTokens.monoFont
        font.pixelSize: KolTokens.px(13)
        font.weight: Font.DemiBold
    }
}
