import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvex.Ui

// The dashboard's sidebar: brand, the fandom cards, the daemon panel and the account row.
// `fandoms` is the controller's FandomCardsModel (roles projectIndex, name, accent, setCount,
// itemCount, pinned, total, selected).
Rectangle {
    id: root

    required property FandomCardsModel fandoms
    required property KuboService kubo
    property ReplicationController replication: null
    property string email: ""
    property string appVersion: ""

    signal selectFandom(int index)
    signal signOut()
    signal peersRequested()

    implicitWidth: 264
    color: KolTokens.surface

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: KolTokens.border
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        anchors.rightMargin: 17
        spacing: 0

        Row {
            objectName: "brandRow"
            spacing: 8
            Image {
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/qt/qml/Kolvex/Ui/assets/logo-kolvex.png"
                height: 24
                width: implicitHeight > 0 ? implicitWidth * height / implicitHeight : 0
                fillMode: Image.PreserveAspectFit
                sourceSize.height: 48
                smooth: true
                mipmap: true
            }
            KolPill {
                anchors.verticalCenter: parent.verticalCenter
                label: qsTr("IPFS")
                background: KolTokens.brandTint
                foreground: KolTokens.brand
            }
        }

        Text {
            Layout.topMargin: 22
            Layout.bottomMargin: 8
            text: qsTr("YOUR FANDOMS")
            color: KolTokens.inkMuted
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.px(11)
            font.weight: Font.Bold
            font.letterSpacing: 0.8
        }

        ListView {
            id: fandomList
            objectName: "fandomList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 40
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: root.fandoms
            ScrollBar.vertical: KolScrollBar {}
            // One Tab stop: Up and Down move through the fandoms, Enter or Space shows one.
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightFollowsCurrentItem: false
            Accessible.role: Accessible.PageTabList
            Accessible.name: qsTr("Fandoms")
            onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
            // Focus follows the current card (a delegate's `focus: isCurrentItem` alone can lose it).
            onCurrentItemChanged: if (activeFocus && currentItem) currentItem.forceActiveFocus()

            delegate: FandomCard {
                required property int index
                required property int projectIndex
                required name
                required accent
                required setCount
                required itemCount
                required pinned
                required total
                required selected
                required skipped
                required property string projectId

                // overallFigures is read for its change signal: the fandom's figures follow it.
                remoteFigures: root.replication ? (root.replication.overallFigures, root.replication.remoteFigures(projectId)) : []

                objectName: "fandomCard" + index
                width: ListView.view.width
                focus: ListView.isCurrentItem
                onTapped: root.selectFandom(projectIndex)
            }
        }

        DaemonPanel {
            objectName: "daemonPanel"
            Layout.fillWidth: true
            Layout.topMargin: 12
            status: root.kubo.status
            version: root.kubo.version
            errorText: root.kubo.errorMessage
            peerCount: root.kubo.peerCount
            storageText: root.kubo.repoSizeText
            address: root.kubo.apiAddress
            onStartRequested: root.kubo.startDaemon()
            onRestartRequested: root.kubo.restartDaemon()
            onPeersRequested: root.peersRequested()
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 14
            implicitHeight: 1
            color: KolTokens.border
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            spacing: 6

            Text {
                objectName: "emailText"
                Layout.fillWidth: true
                text: root.email
                elide: Text.ElideRight
                color: KolTokens.inkSecondary
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(13)
                font.weight: Font.Medium
            }

            AbstractButton {
                id: signOutButton
                objectName: "signOutButton"
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Sign out")
                focusPolicy: Qt.StrongFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                implicitWidth: 30
                implicitHeight: 30
                hoverEnabled: true
                KolToolTip {
                    objectName: "signOutToolTip"
                    shown: parent.hovered || (parent.activeFocus && KolAccess.keyboardFocus)
                    text: qsTr("Sign out")
                }
                onClicked: root.signOut()
                contentItem: Item {
                    DashGlyph {
                        anchors.centerIn: parent
                        name: "logout"
                        size: 17
                        color: KolTokens.inkSecondary
                    }
                }
                background: Rectangle {
                    radius: KolTokens.radiusSm
                    color: signOutButton.hovered ? KolTokens.surfaceMuted : "transparent"
                    KolFocusRing { control: signOutButton; baseRadius: parent.radius; gap: 1 }
                }
            }
        }

        Text {
            objectName: "appVersionText"
            Layout.fillWidth: true
            text: root.appVersion
            elide: Text.ElideRight
            color: KolTokens.inkFaint
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.px(11)
        }
    }
}
