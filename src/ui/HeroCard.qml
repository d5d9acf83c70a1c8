import QtQuick
import Kolvex.Ui

// The welcome card beside the sign-in form: brand gradient, a faint turned smile in its
// top-right corner, and the headline. No controls.
Item {
    id: root

    implicitWidth: 480
    implicitHeight: 600

    KolHeroBackdrop {
        anchors.fill: parent
        radius: KolTokens.radiusXl + 4
        innerColor: KolTokens.violet
        middleColor: KolTokens.brand
        outerColor: KolTokens.brandDeep
        decoration: ":/qt/qml/Kolvex/Ui/assets/smile-white.png"
        decorationOpacity: 0.13
        decorationAngle: -16
    }

    Column {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Math.min(48, Math.max(24, root.width * 0.08))
        spacing: 22

        Rectangle {
            objectName: "heroBadge"
            width: badgeRow.implicitWidth + 22
            height: badgeRow.implicitHeight + 10
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.14)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.22)

            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 7

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: "white"
                }

                Text {
                    text: qsTr("What's new in v1.0")
                    color: "white"
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.textSmall
                    font.weight: Font.Medium
                }
            }
        }

        Text {
            objectName: "heroHeadline"
            width: parent.width
            text: qsTr("Keep your\ncollection alive.")
            color: "white"
            wrapMode: Text.Wrap
            font.family: KolTokens.textFont
            font.pixelSize: root.width < 380 ? 32 : 40
            font.weight: Font.Bold
            lineHeight: 1.08
        }

        Text {
            width: Math.min(parent.width, 380)
            text: qsTr("Kolvex IPFS pins every asset from your digital collectibles to your local IPFS node.")
            color: "white"
            wrapMode: Text.Wrap
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textLarge
            lineHeight: 1.3
        }
    }
}
