import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// The failed-pins banner: how many assets of the fandom shown failed, with "Retry all" and
// "Dismiss".
Rectangle {
    id: root

    property int count: 0
    // Off while a Pin All runs: that run is the retry.
    property bool retryEnabled: true
    readonly property string title: qsTr("%n assets failed to pin", "", count)

    signal retryAll()
    signal dismiss()

    implicitHeight: Math.max(layout.implicitHeight + 28, 64)
    radius: KolTokens.radiusLg
    color: KolTokens.dangerBg
    border.width: 1
    border.color: "#FFF2C9C9"
    clip: true

    // The stripe follows the banner's rounded left corners: a rounded box cut to the stripe's width.
    Item {
        objectName: "dangerStripe"
        width: 4
        height: parent.height
        clip: true
        Rectangle {
            width: parent.width + 2 * root.radius
            height: parent.height
            radius: root.radius
            color: KolTokens.danger
        }
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 14
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 34
            implicitHeight: 34
            radius: KolTokens.radiusMd
            color: "white"
            DashGlyph {
                anchors.centerIn: parent
                name: "error"
                size: 20
                color: KolTokens.danger
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "bannerTitle"
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                Layout.fillWidth: true
                text: root.title
                elide: Text.ElideRight
                color: KolTokens.danger
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(15)
                font.weight: Font.Bold
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("There was an error pinning one or more assets. Try restarting the IPFS Daemon and trying again.")
                wrapMode: Text.Wrap
                color: "#FF7C2222"
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(13)
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: 6
            ErrorButton {
                objectName: "retryAllButton"
                Layout.fillWidth: true
                glyph: "refresh"
                text: qsTr("Retry all")
                enabled: root.retryEnabled
                onClicked: root.retryAll()
            }
            ErrorButton {
                objectName: "dismissButton"
                Layout.fillWidth: true
                text: qsTr("Dismiss")
                onClicked: root.dismiss()
            }
        }
    }
}
