import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// One fandom in the sidebar: its dot, name, counts and pinned share. A tap anywhere selects it.
Rectangle {
    id: root

    property string name: ""
    property color accent: KolTokens.brand
    property int setCount: 0
    property int itemCount: 0
    property int pinned: 0
    property int total: 0
    property bool selected: false
    property string skipped: ""
    // "On {service}: {pinned}/{total}" per remote service that replicates (ReplicationController's
    // remoteFigures of the fandom), shown under the local figures.
    property var remoteFigures: []

    //: A fandom card's counts: "3 sets · 12 items"
    readonly property string countsText: qsTr("%1 · %2").arg(qsTr("%n sets", "", setCount)).arg(qsTr("%n items", "", itemCount))
    readonly property string pinnedText: pinned + "/" + total
    readonly property color textColor: selected ? "white" : KolTokens.ink

    signal tapped()

    Accessible.role: Accessible.PageTab
    Accessible.name: qsTr("Fandom %1, %2 of %3 pinned").arg(name).arg(pinned).arg(total)
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onEnterPressed: tapped()
    Keys.onSpacePressed: tapped()

    implicitHeight: column.implicitHeight + 22
    radius: KolTokens.radiusLg
    color: selected ? KolTokens.brand : KolTokens.surface
    border.width: selected ? 0 : 1
    border.color: KolTokens.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 11
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 9

        RowLayout {
            Layout.fillWidth: true
            spacing: 9

            Item {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 10
                implicitHeight: 10
                Rectangle {
                    objectName: "glow"
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    radius: 8
                    color: root.accent
                    opacity: 0.35
                    visible: root.selected
                }
                Rectangle {
                    objectName: "dot"
                    anchors.fill: parent
                    radius: 5
                    color: root.accent
                    border.width: root.selected ? 1 : 0
                    border.color: Qt.rgba(1, 1, 1, 0.7)
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    objectName: "fandomName"
                    Layout.fillWidth: true
                    text: root.name
                    elide: Text.ElideRight
                    color: root.textColor
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(14)
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "fandomCounts"
                    Layout.fillWidth: true
                    text: root.countsText
                    // Wraps, not elides: a longer language keeps every count.
                    wrapMode: Text.Wrap
                    color: root.selected ? Qt.rgba(1, 1, 1, 0.75) : KolTokens.inkMuted
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(11)
                }
            }

            Text {
                objectName: "fandomPinned"
                text: root.pinnedText
                color: root.selected ? "white" : KolTokens.inkSecondary
                font.family: KolTokens.monoFont
                font.pixelSize: KolTokens.px(12)
                font.weight: Font.DemiBold
            }
        }

        KolProgressBar {
            Layout.fillWidth: true
            thickness: 3
            value: root.total > 0 ? root.pinned / root.total : 0
            trackColor: root.selected ? Qt.rgba(1, 1, 1, 0.25) : KolTokens.surfaceSunken
            doneColor: root.selected ? "white" : KolTokens.success
            fillColor: root.selected ? "white" : KolTokens.brand
        }

        Repeater {
            objectName: "fandomRemote"
            model: root.remoteFigures
            delegate: Text {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: root.selected ? Qt.rgba(1, 1, 1, 0.85) : KolTokens.inkMuted
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(11)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        FandomSkippedNote { objectName: "fandomSkipped"; Layout.fillWidth: true; text: root.skipped; selected: root.selected }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }

    KolFocusRing {
        control: parent
        baseRadius: parent.radius
        border.color: parent.selected ? "white" : KolTokens.brand
        gap: -3
    }
}
