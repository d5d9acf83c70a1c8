import QtQuick
import Kolvex.Ui

// One statistics cell of the daemon panel: a small muted label above a monospaced value.
Column {
    property string label: ""
    property string value: ""

    spacing: 2

    Text {
        text: parent.label
        color: KolTokens.inkMuted
        font.family: KolTokens.textFont
        font.pixelSize: KolTokens.px(10)
        font.weight: Font.DemiBold
    }
    Text {
        objectName: "statValue"
        text: parent.value
        color: KolTokens.ink
        font.family: KolTokens.monoFont
        font.pixelSize: KolTokens.px(13)
        font.weight: Font.DemiBold
    }
}
