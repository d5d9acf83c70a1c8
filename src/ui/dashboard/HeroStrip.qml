import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// The summary of the fandom shown: its name, figures, a bar and the replicated percentage
// (the text is computed by the controller).
Rectangle {
    id: root

    property string title: ""
    property color accent: KolTokens.brand
    property int setCount: 0
    property int itemCount: 0
    property int variantCount: 0
    property int pinned: 0
    property int total: 0
    property string percentText: ""
    // "On {service}: {pinned}/{total}" per remote service that replicates, beside the local figure.
    property var remoteFigures: []

    readonly property bool complete: total > 0 && pinned === total

    implicitHeight: column.implicitHeight + 36
    radius: KolTokens.radiusXl
    color: KolTokens.surface
    border.width: 1
    border.color: KolTokens.border
    clip: true

    // The stripe follows the card's rounded left corners: a rounded box cut to the stripe's width.
    Item {
        objectName: "accentStripe"
        width: 5
        height: parent.height
        clip: true
        Rectangle {
            width: parent.width + 2 * root.radius
            height: parent.height
            radius: root.radius
            color: root.accent
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 26
        anchors.rightMargin: 22
        anchors.topMargin: 18
        anchors.bottomMargin: 18
        spacing: 12

        Item {
            id: top
            // figures beside the title while both fit, else under it
            readonly property bool wide: width >= titleColumn.implicitWidth + stats.implicitWidth + 24

            Layout.fillWidth: true
            implicitHeight: wide ? Math.max(titleColumn.implicitHeight, stats.implicitHeight)
                                 : titleColumn.implicitHeight + 12 + stats.implicitHeight

            Column {
                id: titleColumn
                width: top.wide ? implicitWidth : top.width
                spacing: 2
                Text {
                    text: qsTr("FANDOM")
                    color: KolTokens.inkMuted
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(10)
                    font.weight: Font.Bold
                    font.letterSpacing: 0.8
                }
                Text {
                    objectName: "heroTitle"
                    width: Math.min(implicitWidth, top.width)
                    text: root.title
                    elide: Text.ElideRight
                    color: KolTokens.ink
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(26)
                    font.weight: Font.Bold
                }
            }

            Row {
                id: stats
                x: top.wide ? top.width - implicitWidth : 0
                y: top.wide ? top.height - implicitHeight : titleColumn.implicitHeight + 12
                spacing: 22
                HeroStat { objectName: "setsStat"; label: qsTr("SETS"); value: Number(root.setCount).toLocaleString(Qt.locale(), "f", 0) }
                HeroStat { objectName: "itemsStat"; label: qsTr("ITEMS"); value: Number(root.itemCount).toLocaleString(Qt.locale(), "f", 0) }
                HeroStat { objectName: "variantsStat"; label: qsTr("VARIANTS"); value: Number(root.variantCount).toLocaleString(Qt.locale(), "f", 0) }
                HeroStat {
                    objectName: "pinnedStat"
                    label: qsTr("ASSETS PINNED")
                    value: root.pinned + "/" + root.total
                    large: true
                    complete: root.complete
                }
            }
        }

        KolProgressBar {
            Layout.fillWidth: true
            thickness: 5
            value: root.total > 0 ? root.pinned / root.total : 0
        }

        Row {
            spacing: 16
            Text {
                objectName: "percentText"
                text: root.percentText
                color: KolTokens.inkSecondary
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(12)
                font.weight: Font.Medium
            }
            Repeater {
                objectName: "heroRemote"
                model: root.remoteFigures
                delegate: Text {
                    required property string modelData
                    text: modelData
                    textFormat: Text.PlainText
                    color: KolTokens.inkSecondary
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(12)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
