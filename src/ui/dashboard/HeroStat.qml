import QtQuick
import Kolvex.Ui

// One figure of the hero strip: a small muted label above a monospaced value, green when
// complete.
Column {
    id: root

    property string label: ""
    property string value: ""
    property bool large: false
    property bool complete: false

    spacing: 3

    Text {
        text: root.label
        color: KolTokens.inkMuted
        font.family: KolTokens.textFont
        font.pixelSize: KolTokens.px(10)
        font.weight: Font.Bold
        font.letterSpacing: 0.6
    }
    Text {
        objectName: "heroStatValue"
        text: root.value
        color: root.complete ? KolTokens.success : KolTokens.ink
        font.family: KolTokens.monoFont
        font.pixelSize: root.large ? 22 : 18
        font.weight: Font.Bold
    }
}
