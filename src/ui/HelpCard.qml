import QtQuick
import QtQuick.Layouts

// An information tile: a brand glyph in a light brand box, a title and a body; with actionText,
// a link under the body that emits actionTriggered.
Rectangle {
    id: root

    property string icon: ""
    property string title: ""
    property string body: ""
    property string actionText: ""

    signal actionTriggered()

    Accessible.role: Accessible.StaticText
    Accessible.name: title
    Accessible.description: body

    implicitWidth: 220
    implicitHeight: row.implicitHeight + 32
    radius: KolTokens.radiusLg
    color: KolTokens.surface
    border.width: 1
    border.color: KolTokens.border

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 32
            implicitHeight: 32
            radius: KolTokens.radiusSm
            color: KolTokens.brandTint

            KolGlyph {
                anchors.centerIn: parent
                name: root.icon
                size: 18
                color: KolTokens.brand
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4

            Text {
                Layout.fillWidth: true
                text: root.title
                color: KolTokens.ink
                wrapMode: Text.Wrap
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textBody
                font.weight: Font.DemiBold
            }

            Text {
                Layout.fillWidth: true
                text: root.body
                color: KolTokens.inkSecondary
                wrapMode: Text.Wrap
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textSmall
                lineHeight: 1.25
            }

            KolLink {
                objectName: "helpCardAction"
                visible: root.actionText.length > 0
                text: root.actionText
                font.weight: Font.DemiBold
                onClicked: root.actionTriggered()
            }
        }
    }
}
