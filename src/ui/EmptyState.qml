import QtQuick
import Kolvex.Ui
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The whole dashboard window when the collector owns nothing yet.
Rectangle {
    id: root

    property string userLabel: ""
    property string webAppUrl: KolvexConfig.webAppUrl

    signal signOut()
    signal refresh()
    signal preferencesRequested()
    // Whether there is a Preferences window to open (the "Sync across devices" card links to it).
    property bool preferencesAvailable: false

    color: KolTokens.canvas

    Rectangle {
        id: topBar
        objectName: "topBar"
        width: parent.width
        height: 64
        color: KolTokens.surface

        KolBrandRow {
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.verticalCenter: parent.verticalCenter
        }

        KolGhostButton {
            objectName: "signOutButton"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            glyph: "logout"
            text: qsTr("Sign out")
            onClicked: root.signOut()
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: KolTokens.border
        }
    }

    Flickable {
        id: scroller
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: KolScrollBar {}

        ColumnLayout {
            id: content
            width: Math.min(780, scroller.width - 64)
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 0

            CardIllustration {
                Layout.alignment: Qt.AlignHCenter
            }

            Text {
                Layout.fillWidth: true
                Layout.topMargin: 16
                text: qsTr("Your collection is empty.")
                horizontalAlignment: Text.AlignHCenter
                color: KolTokens.ink
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(28)
                font.weight: Font.Bold
            }

            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(520, content.width)
                Layout.topMargin: 10
                text: qsTr("Once you own some kolvex, they'll show up here for you to pin to your local IPFS daemon. Time to start collecting!")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: KolTokens.inkSecondary
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(15)
                lineHeight: 1.3
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 22
                spacing: 12

                KolButton {
                    objectName: "browseButton"
                    glyph: "openExternal"
                    text: qsTr("Browse Kolvex")
                    onClicked: Qt.openUrlExternally(root.webAppUrl)
                }

                KolGhostButton {
                    objectName: "refreshButton"
                    glyph: "refresh"
                    text: qsTr("Refresh collection")
                    minHeight: 40
                    onClicked: root.refresh()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 36
                spacing: 14

                HelpCard {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    icon: "shield"
                    title: qsTr("Permanent storage")
                    body: qsTr("Pin your assets locally so they stay readable even if a gateway disappears.")
                }
                HelpCard {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    icon: "cloud"
                    title: qsTr("Sync across devices")
                    body: qsTr("Connect more peers in Preferences to replicate your collection automatically.")
                    objectName: "syncHelpCard"
                    actionText: root.preferencesAvailable ? qsTr("Open Preferences") : ""
                    onActionTriggered: root.preferencesRequested()
                }
                HelpCard {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    icon: "bolt"
                    title: qsTr("Earn rewards")
                    body: qsTr("Hosting other collectors' assets earns Kolvex Coins. Opt in from Settings.")
                }
            }

            Row {
                objectName: "signedInLine"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24

                Text {
                    text: qsTr("Signed in as ")
                    color: KolTokens.inkMuted
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(13)
                }
                Text {
                    objectName: "userLabelText"
                    text: root.userLabel
                    color: KolTokens.inkSecondary
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(13)
                    font.weight: Font.DemiBold
                }
                Text {
                    text: " · "
                    color: KolTokens.inkMuted
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(13)
                }
                KolLink {
                    objectName: "switchAccountLink"
                    text: qsTr("Switch account")
                    font.pixelSize: KolTokens.px(13)
                    onClicked: root.signOut()
                }
            }
        }
    }
}
