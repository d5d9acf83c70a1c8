import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvex.Ui

// Peers: the nodes the collector's node keeps connected to (their other computers, a friend's
// node, a community node), with Add and Remove and each one's state.
ScrollView {
    id: page

    required property PreferencesController preferences
    readonly property PeersController peers: preferences.peers

    function addPeer() {
        page.peers.add(addressField.text)
    }

    contentWidth: availableWidth
    clip: true

    Connections {
        target: page.peers
        // A peer that was kept leaves the field free for the next one.
        function onAddingChanged() {
            if (!page.peers.adding && page.peers.addProblem.length === 0)
                addressField.clear()
        }
    }

    ColumnLayout {
        width: page.availableWidth - 48
        x: 24
        y: 24
        spacing: 16

        PageHeading {
            Layout.fillWidth: true
            title: qsTr("Peers")
            summary: qsTr("Your node stays connected to these peers and fetches from them what the CDN cannot give. Paste an address from Preferences › This device on the other computer.")
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            Text {
                id: fieldLabel
                text: qsTr("Peer address")
                color: KolTokens.inkSecondary
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textSmall
                font.weight: Font.DemiBold
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                KolTextField {
                    id: addressField
                    objectName: "peerAddressField"
                    Layout.fillWidth: true
                    label: fieldLabel.text
                    //: An example peer address (a multiaddr); keep it as it is
                    placeholderText: qsTr("/ip4/192.0.2.7/tcp/4001/p2p/12D3KooW…")
                    font.family: KolTokens.monoFont
                    font.pixelSize: KolTokens.textSmall
                    error: page.peers.addProblem.length > 0
                    enabled: !page.peers.adding
                    Accessible.description: page.peers.addProblem
                    onAccepted: page.addPeer()
                }
                KolButton {
                    objectName: "addPeerButton"
                    text: qsTr("Add")
                    Accessible.name: qsTr("Add peer")
                    busy: page.peers.adding
                    enabled: !page.peers.adding && addressField.text.trim().length > 0
                    minHeight: 42
                    onClicked: page.addPeer()
                }
            }
            Text {
                objectName: "addProblem"
                Layout.fillWidth: true
                visible: text.length > 0
                text: page.peers.addProblem
                wrapMode: Text.Wrap
                color: KolTokens.danger
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textSmall
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }

        Text {
            objectName: "nodeNote"
            Layout.fillWidth: true
            visible: text.length > 0
            text: page.peers.nodeNote
            wrapMode: Text.Wrap
            color: KolTokens.inkSecondary
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textSmall
        }

        Text {
            objectName: "noPeers"
            Layout.fillWidth: true
            visible: page.peers.peers.count === 0
            text: qsTr("No peers yet.")
            color: KolTokens.inkMuted
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textBody
        }

        Repeater {
            objectName: "peerRows"
            model: page.peers.peers
            delegate: Rectangle {
                id: peerRow
                required property string address
                required property string peerId
                required property int peerState
                required property string stateText

                objectName: "peerRow"
                Layout.fillWidth: true
                implicitHeight: rowLayout.implicitHeight + 20
                radius: KolTokens.radiusMd
                color: KolTokens.surface
                border.width: 1
                border.color: KolTokens.border

                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 10

                    Rectangle {
                        implicitWidth: 8
                        implicitHeight: 8
                        radius: 4
                        color: peerRow.peerState === PeerListModel.Connected ? KolTokens.success
                             : peerRow.peerState === PeerListModel.NotReachable ? KolTokens.danger
                             : KolTokens.warning
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: peerRow.address
                            elide: Text.ElideMiddle
                            color: KolTokens.ink
                            font.family: KolTokens.monoFont
                            font.pixelSize: KolTokens.textSmall
                        }
                        Text {
                            objectName: "peerState"
                            text: peerRow.stateText
                            color: peerRow.peerState === PeerListModel.Connected ? KolTokens.success
                                 : peerRow.peerState === PeerListModel.NotReachable ? KolTokens.danger
                                 : KolTokens.inkMuted
                            font.family: KolTokens.textFont
                            font.pixelSize: KolTokens.textSmall
                            font.weight: Font.DemiBold
                        }
                    }
                    KolGhostButton {
                        objectName: "removePeerButton"
                        text: qsTr("Remove")
                        Accessible.name: qsTr("Remove peer %1").arg(peerRow.peerId)
                        minHeight: 30
                        onClicked: page.peers.remove(peerRow.peerId)
                    }
                }
            }
        }
    }
}
