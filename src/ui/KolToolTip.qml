import QtQuick
import QtQuick.Controls

// A hover hint in the app's ink: dark rounded label with light small text. Place it as a child
// of the control it explains and bind `shown` to the control's hover or keyboard focus
// (`hovered || visualFocus`): a keyboard user reads it too.
ToolTip {
    id: control

    property bool shown: false

    visible: shown && text.length > 0
    delay: 400
    padding: 6
    leftPadding: 10
    rightPadding: 10
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textSmall

    contentItem: Text {
        text: control.text
        font: control.font
        color: KolTokens.surface
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        radius: KolTokens.radiusSm
        color: KolTokens.ink
    }
}
