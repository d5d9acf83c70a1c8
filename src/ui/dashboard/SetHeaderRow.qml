import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// The header of a set card. A row that is not the first also closes the card above it.
Item {
    id: root

    property bool closesPrevious: false
    property string title: ""
    property int totalCount: 0
    property string counterText: ""
    property real progress: 0
    property bool expanded: false
    property bool hasPinAction: false
    property bool anyInFlight: false

    signal toggled()
    signal pinTapped()

    Accessible.role: Accessible.TreeItem
    Accessible.name: qsTr("Set %1, %2, %3").arg(title).arg(counterText).arg(expanded ? qsTr("expanded") : qsTr("collapsed"))
    Accessible.description: qsTr("Keys: Right expands, Left collapses, P pins.")
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_P && hasPinAction && !anyInFlight) {
            pinTapped()
            event.accepted = true
        }
    }
    Accessible.onPressAction: toggled()
    Keys.onReturnPressed: toggled()
    Keys.onEnterPressed: toggled()
    Keys.onSpacePressed: toggled()
    Keys.onRightPressed: (event) => { if (!expanded) toggled(); else event.accepted = false }
    Keys.onLeftPressed: (event) => { if (expanded) toggled(); else event.accepted = false }

    readonly property real capHeight: closesPrevious ? KolTokens.radiusXl + 2 + 14 : 0

    implicitHeight: capHeight + content.implicitHeight + 24

    CardSlice {
        objectName: "previousCardEnd"
        visible: root.closesPrevious
        width: parent.width
        height: KolTokens.radiusXl + 2
        roundBottom: true
    }

    CardSlice {
        id: slice
        y: root.capHeight
        width: parent.width
        height: parent.height - root.capHeight
        roundTop: true

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggled()
        }

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 16
            anchors.rightMargin: 14
            anchors.topMargin: 16
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Chevron {
                    objectName: "setChevron"
                    expanded: root.expanded
                }
                Text {
                    objectName: "setTitle"
                    Layout.fillWidth: true
                    text: root.title
                    elide: Text.ElideRight
                    color: KolTokens.ink
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(17)
                    font.weight: Font.Bold
                }
                Text {
                    text: "2024"
                    color: KolTokens.inkMuted
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(11)
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                spacing: 10
                Text {
                    objectName: "setAssets"
                    text: qsTr("%n assets", "", root.totalCount)
                    color: KolTokens.inkSecondary
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(12)
                }
                KolProgressBar {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 30
                    thickness: 5
                    value: root.progress
                }
                Text {
                    objectName: "setCounter"
                    text: root.counterText
                    color: KolTokens.inkSecondary
                    font.family: KolTokens.monoFont
                    font.pixelSize: KolTokens.px(12)
                }
                PinIconButton {
                    objectName: "setPin"
                    visible: root.hasPinAction
                    busy: root.anyInFlight
                    onClicked: root.pinTapped()
                }
            }
        }

        Rectangle {
            objectName: "divider"
            visible: root.expanded
            anchors.bottom: parent.bottom
            x: 1
            width: parent.width - 2
            height: 1
            color: KolTokens.border
        }
    }

    KolFocusRing {
        control: parent
        baseRadius: KolTokens.radiusMd
        gap: -2
    }
}
