import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// In the empty state's place when the collection could not be loaded at all (for example the
// server refused the query): what went wrong, and "Try again", which listens afresh.
Rectangle {
    id: root

    property string message: ""

    signal retry()
    signal signOut()

    color: KolTokens.canvas

    KolGhostButton {
        objectName: "signOutButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        glyph: "logout"
        text: qsTr("Sign out")
        onClicked: root.signOut()
    }

    KolCard {
        anchors.centerIn: parent
        width: Math.min(480, root.width - 48)
        implicitHeight: column.implicitHeight + 48

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 24
            spacing: 12

            KolGlyph {
                Layout.alignment: Qt.AlignHCenter
                name: "error"
                size: 32
                color: KolTokens.danger
            }
            Text {
                objectName: "loadFailedTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Couldn't load your collection")
                wrapMode: Text.Wrap
                color: KolTokens.ink
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textLarge
                font.weight: Font.Bold
            }
            Text {
                objectName: "loadFailedMessage"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.message
                wrapMode: Text.WrapAnywhere
                color: KolTokens.inkSecondary
                font.family: KolTokens.monoFont
                font.pixelSize: KolTokens.textSmall
            }
            KolButton {
                objectName: "tryAgainButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                glyph: "refresh"
                text: qsTr("Try again")
                onClicked: root.retry()
            }
        }
    }
}
