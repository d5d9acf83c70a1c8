import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// An owned item inside a set card: avatar, title, counts, bar, counter, status pill and pin
// control (or an empty slot of the same width, so the columns line up).
CardSlice {
    id: root

    property string title: ""
    property string subtitle: ""
    property string initials: ""
    property string imageUrl: ""
    property real progress: 0
    property string counterText: ""
    property string statusLabel: ""
    property color statusBackground: KolTokens.surfaceSunken
    property color statusForeground: KolTokens.inkMuted
    property bool expanded: false
    property bool hasPinAction: false
    property bool anyInFlight: false

    signal toggled()
    signal pinTapped()

    Accessible.role: Accessible.TreeItem
    Accessible.name: qsTr("Item %1, %2, %3").arg(title).arg(statusLabel).arg(expanded ? qsTr("expanded") : qsTr("collapsed"))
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

    implicitHeight: 58

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.toggled()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 14
        spacing: 9

        Chevron {
            objectName: "itemChevron"
            expanded: root.expanded
        }
        ItemAvatar {
            objectName: "itemAvatar"
            imageUrl: root.imageUrl
            initials: root.initials
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            spacing: 1
            Text {
                objectName: "itemTitle"
                Layout.fillWidth: true
                text: root.title
                elide: Text.ElideRight
                maximumLineCount: 1
                color: KolTokens.ink
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(14)
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "itemSubtitle"
                Layout.fillWidth: true
                text: root.subtitle
                elide: Text.ElideRight
                color: KolTokens.inkMuted
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(11)
            }
        }
        KolProgressBar {
            Layout.preferredWidth: 56
            thickness: 4
            value: root.progress
        }
        Text {
            objectName: "itemCounter"
            text: root.counterText
            color: KolTokens.inkSecondary
            font.family: KolTokens.monoFont
            font.pixelSize: KolTokens.px(12)
        }
        KolPill {
            objectName: "itemStatus"
            label: root.statusLabel
            background: root.statusBackground
            foreground: root.statusForeground
        }
        Item {
            implicitWidth: 28
            implicitHeight: 28
            PinIconButton {
                objectName: "itemPin"
                anchors.fill: parent
                visible: root.hasPinAction
                busy: root.anyInFlight
                onClicked: root.pinTapped()
            }
        }
    }

    KolFocusRing {
        control: parent
        baseRadius: KolTokens.radiusMd
        gap: -2
    }
}
