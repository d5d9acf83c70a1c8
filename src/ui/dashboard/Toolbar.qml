import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvex.Ui

// The main area's toolbar: breadcrumb, search field, Pin All or Cancel, the "…" menu and Help.
Rectangle {
    id: root

    property string title: ""
    property bool pinningAll: false
    property int pinDone: 0
    property int pinTotal: 0
    property bool daemonReady: false
    property string searchText: ""
    // An archive action (verify, export, free space) shows its progress where Pin All does.
    property bool archiveRunning: false
    property bool archiveEnabled: false
    property int archiveDone: 0
    property int archiveTotal: 0

    readonly property bool busy: pinningAll || archiveRunning
    readonly property int shownDone: archiveRunning ? archiveDone : pinDone
    readonly property int shownTotal: archiveRunning ? archiveTotal : pinTotal
    readonly property string cancelLabel: shownTotal < 1 ? "Cancel" : "Cancel (" + shownDone + "/" + shownTotal + ")"

    signal pinAllRequested()
    signal cancelRequested()
    signal syncRequested()
    signal resetRequested()
    signal verifyRequested()
    signal freeSpaceRequested()
    signal exportRequested(bool allFandoms)
    signal helpRequested()
    signal searchEdited(string text)

    implicitHeight: 60
    color: KolTokens.surface

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: KolTokens.border
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 16
        spacing: 8

        DashGlyph {
            name: "layers"
            size: 18
            color: KolTokens.brand
        }
        Text {
            objectName: "breadcrumbRoot"
            text: "Collection"
            color: KolTokens.inkMuted
            font.family: KolTokens.textFont
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        Text {
            text: "/"
            color: KolTokens.inkFaint
            font.family: KolTokens.textFont
            font.pixelSize: 14
        }
        Text {
            objectName: "breadcrumbTitle"
            Layout.fillWidth: true
            Layout.minimumWidth: 24
            text: root.title
            elide: Text.ElideRight
            color: KolTokens.ink
            font.family: KolTokens.textFont
            font.pixelSize: 14
            font.weight: Font.Bold
        }

        TextField {
            id: search
            objectName: "searchField"
            Layout.preferredWidth: Math.max(80, Math.min(220, root.width - 560))
            implicitHeight: 36
            placeholderText: "Search"
            placeholderTextColor: KolTokens.inkFaint
            color: KolTokens.ink
            leftPadding: 30
            font.family: KolTokens.textFont
            font.pixelSize: 13
            selectByMouse: true
            text: root.searchText
            onTextEdited: root.searchEdited(text)
            background: Rectangle {
                radius: KolTokens.radiusMd
                color: KolTokens.surface
                border.width: 1
                border.color: search.activeFocus ? KolTokens.brand : KolTokens.border
                DashGlyph {
                    x: 9
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 15
                    color: KolTokens.inkMuted
                }
            }
        }

        KolButton {
            objectName: "pinAllButton"
            visible: !root.busy
            enabled: root.daemonReady
            glyph: "download"
            text: "Pin All"
            minHeight: 36
            onClicked: root.pinAllRequested()
        }

        DangerButton {
            objectName: "cancelButton"
            visible: root.busy
            glyph: "close"
            text: root.cancelLabel
            onClicked: root.cancelRequested()
        }

        SquareButton {
            id: moreButton
            objectName: "moreButton"
            text: "…"
            onClicked: menu.open()

            Menu {
                id: menu
                objectName: "moreMenu"
                y: moreButton.height + 4
                x: moreButton.width - width

                MenuItem {
                    objectName: "syncItem"
                    property string value: "sync"
                    text: "Sync"
                    font.family: KolTokens.textFont
                    onTriggered: root.syncRequested()
                }
                MenuItem {
                    objectName: "resetItem"
                    property string value: "reset_ipfs"
                    text: "Reset IPFS"
                    font.family: KolTokens.textFont
                    onTriggered: root.resetRequested()
                }
                MenuItem {
                    objectName: "verifyItem"
                    property string value: "verify_pins"
                    text: "Verify pins"
                    enabled: root.archiveEnabled
                    font.family: KolTokens.textFont
                    onTriggered: root.verifyRequested()
                }
                MenuItem {
                    objectName: "freeSpaceItem"
                    property string value: "free_space"
                    text: "Free space…"
                    enabled: root.archiveEnabled
                    font.family: KolTokens.textFont
                    onTriggered: root.freeSpaceRequested()
                }
                MenuItem {
                    objectName: "exportItem"
                    property string value: "export_archive"
                    text: "Export archive…"
                    enabled: root.archiveEnabled
                    font.family: KolTokens.textFont
                    onTriggered: root.exportRequested(false)
                }
                MenuItem {
                    objectName: "exportAllItem"
                    property string value: "export_archive_all"
                    text: "Export all fandoms…"
                    enabled: root.archiveEnabled
                    font.family: KolTokens.textFont
                    onTriggered: root.exportRequested(true)
                }
            }
        }

        SquareButton {
            objectName: "helpButton"
            text: "?"
            ToolTip.visible: hovered
            ToolTip.delay: 400
            ToolTip.text: "Help"
            onClicked: root.helpRequested()
        }
    }
}
