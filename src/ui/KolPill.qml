import QtQuick

// A fully rounded chip: `label` in small semibold type.
Rectangle {
    id: root

    property string label: ""
    property color background: KolTokens.surfaceSunken
    property color foreground: KolTokens.inkSecondary

    Accessible.role: Accessible.StaticText
    Accessible.name: label

    implicitWidth: text.implicitWidth + 16
    implicitHeight: text.implicitHeight + 6
    radius: height / 2
    color: background

    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        color: root.foreground
        font.family: KolTokens.textFont
        font.pixelSize: KolTokens.px(11)
        font.weight: Font.DemiBold
    }
}
