import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// A page's title and the sentence under it that says what the page is for.
ColumnLayout {
    property string title: ""
    property string summary: ""

    spacing: 4

    Text {
        Layout.fillWidth: true
        text: parent.title
        color: KolTokens.ink
        font.family: KolTokens.textFont
        font.pixelSize: KolTokens.textTitle
        font.weight: Font.Bold
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        Layout.fillWidth: true
        visible: text.length > 0
        text: parent.summary
        wrapMode: Text.Wrap
        color: KolTokens.inkSecondary
        font.family: KolTokens.textFont
        font.pixelSize: KolTokens.textBody
    }
}
