import QtQuick

// A fully rounded chip as narrow as its content: a dot and `label` in small bold type,
// both in `foreground`.
Rectangle {
    id: root

    property string label: ""
    property color background: KolTokens.surfaceSunken
    property color foreground: KolTokens.inkMuted

    Accessible.role: Accessible.StaticText
    Accessible.name: label

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: background

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Rectangle {
            objectName: "dot"
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: root.foreground
        }

        Text {
            text: root.label
            color: root.foreground
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.px(11)
            font.weight: Font.Bold
            font.letterSpacing: 0.4
        }
    }
}
