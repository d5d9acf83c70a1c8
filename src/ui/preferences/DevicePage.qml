import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvex.Ui

// This device: the node's peer ID and listen addresses, each with Copy, to add this computer as a
// peer on another one.
ScrollView {
    id: page

    required property PreferencesController preferences
    readonly property PeersController peers: preferences.peers

    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        width: page.availableWidth - 48
        x: 24
        y: 24
        spacing: 16

        PageHeading {
            Layout.fillWidth: true
            title: qsTr("This device")
            summary: qsTr("To replicate your collection to another computer, add one of these addresses in Preferences › Peers on that computer.")
        }

        Text {
            objectName: "deviceProblem"
            Layout.fillWidth: true
            visible: page.peers.deviceProblem.length > 0
            text: page.peers.deviceProblem
            wrapMode: Text.Wrap
            color: KolTokens.danger
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textBody
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: page.peers.devicePeerId.length > 0
            spacing: 6

            Text {
                text: qsTr("Peer ID")
                color: KolTokens.inkSecondary
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textSmall
                font.weight: Font.DemiBold
            }
            CopyRow {
                objectName: "peerIdRow"
                Layout.fillWidth: true
                value: page.peers.devicePeerId
                copyName: qsTr("Copy peer ID")
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: page.peers.deviceAddresses.length > 0
            spacing: 6

            Text {
                text: qsTr("Addresses")
                color: KolTokens.inkSecondary
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textSmall
                font.weight: Font.DemiBold
            }
            Repeater {
                model: page.peers.deviceAddresses
                CopyRow {
                    objectName: "addressRow"
                    Layout.fillWidth: true
                    value: modelData
                    copyName: qsTr("Copy address %1").arg(modelData)
                }
            }
        }
    }
}
