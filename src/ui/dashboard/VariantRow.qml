import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// One owned variant of an item: status icon, thumbnail, title, bar, counter, pin control.
CardSlice {
    id: root

    property string title: ""
    property string statusKind: "queued"
    property string imageUrl: ""
    property real progress: 0
    property string counterText: ""
    property bool expanded: false
    property bool hasPinAction: false
    property bool anyInFlight: false

    signal toggled()
    signal pinTapped()

    Accessible.role: Accessible.TreeItem
    Accessible.name: qsTr("Variant %1, %2, %3").arg(title).arg(counterText).arg(expanded ? qsTr("expanded") : qsTr("collapsed"))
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

    implicitHeight: 48

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 30
        anchors.rightMargin: 10
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        radius: KolTokens.radiusMd
        color: KolTokens.surfaceMuted

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggled()
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 4
            spacing: 8

            Chevron {
                objectName: "variantChevron"
                expanded: root.expanded
                size: 14
            }
            KolStatusIcon {
                objectName: "variantStatus"
                kind: root.statusKind
                size: 20
            }
            AssetThumbnail {
                visible: root.imageUrl.length > 0
                imageUrl: root.imageUrl
                size: 28
                cornerColor: KolTokens.surfaceMuted
                onTapped: root.toggled()
            }
            Text {
                objectName: "variantTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 30
                text: root.title
                elide: Text.ElideRight
                maximumLineCount: 1
                color: KolTokens.ink
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(13)
                font.weight: Font.Medium
            }
            KolProgressBar {
                Layout.preferredWidth: 44
                thickness: 4
                value: root.progress
            }
            Text {
                objectName: "variantCounter"
                text: root.counterText
                color: KolTokens.inkSecondary
                font.family: KolTokens.monoFont
                font.pixelSize: KolTokens.px(12)
            }
            Item {
                implicitWidth: 28
                implicitHeight: 28
                PinIconButton {
                    objectName: "variantPin"
                    anchors.fill: parent
                    visible: root.hasPinAction
                    busy: root.anyInFlight
                    onClicked: root.pinTapped()
                }
            }
        }
    }

    KolFocusRing {
        control: parent
        baseRadius: KolTokens.radiusMd
        gap: -2
    }
}
