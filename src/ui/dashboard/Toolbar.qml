import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvex.Ui

// The main area's toolbar: breadcrumb, search field, Pin All or Cancel, the "…" menu and Help;
// and the dashboard's keyboard shortcuts (F5 syncs, Ctrl+F finds, Escape clears the search).
// Pin All's and the archive actions' progress and Cancel come from their controllers.
Rectangle {
    id: root

    required property PinRunController pinRun
    required property ArchiveController archive
    property string title: ""
    // The host's toggles (launchAtLogin, keepInTray, trayAvailable and their setters); null
    // leaves them off and disabled.
    property var desktop: null
    property bool daemonReady: false
    property string searchText: ""

    // An archive action (verify, export, free space) shows its progress where Pin All does.
    readonly property bool busy: pinRun.pinningAll || archive.running
    readonly property string cancelLabel: archive.running ? archive.cancelButtonText : pinRun.cancelButtonText

    signal pinAllRequested()
    signal syncRequested()
    signal resetRequested()
    signal exportRequested(bool allFandoms)
    signal helpRequested()
    signal preferencesRequested()
    signal searchEdited(string text)

    implicitHeight: 60
    color: KolTokens.surface

    // A menu item with its shortcut on the right.
    component KeyedMenuItem: KolMenuItem {
        id: keyed
        property string keys: ""
        font.family: KolTokens.textFont
        contentItem: RowLayout {
            spacing: 24
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: keyed.checkable && keyed.indicator ? keyed.indicator.width + keyed.spacing : 0
                text: keyed.text
                font: keyed.font
                color: keyed.textColor
                elide: Text.ElideRight
            }
            Text {
                objectName: "shortcutText"
                visible: keyed.keys.length > 0
                text: keyed.keys
                font.family: KolTokens.textFont
                font.pixelSize: keyed.font.pixelSize
                color: KolTokens.inkMuted
            }
        }
    }

    Shortcut {
        id: syncKeys
        objectName: "syncShortcut"
        sequence: "F5"
        onActivated: root.syncRequested()
    }
    Shortcut {
        id: findKeys
        objectName: "findShortcut"
        sequence: StandardKey.Find
        onActivated: {
            search.forceActiveFocus()
            search.selectAll()
        }
    }
    // Only while there is something to clear, so Escape is left to whatever else wants it.
    Shortcut {
        id: clearKeys
        objectName: "clearSearchShortcut"
        sequence: "Escape"
        enabled: search.text.length > 0
        onActivated: root.clearSearch()
    }
    // The window owns Quit's keys; this one only names them in the menu.
    QuitShortcut {
        id: quitKeys
        enabled: false
    }
    // The dashboard screen owns the keys (the empty state has no toolbar); named in the menu.
    PreferencesShortcut {
        id: preferencesKeys
        enabled: false
    }

    function clearSearch() {
        search.clear()
        root.searchEdited("")
    }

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
            // Gives way (elides) before the actions do when the window is narrow; a layout
            // shrinks only the items that fill, so this one fills, up to its own width (rounded
            // up: the layout hands out whole pixels, and a fraction less elides).
            Layout.fillWidth: true
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.maximumWidth: Math.ceil(implicitWidth)
            Layout.minimumWidth: 24
            elide: Text.ElideRight
            text: qsTr("Collection")
            color: KolTokens.inkMuted
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.px(14)
            font.weight: Font.Medium
        }
        Text {
            text: "/"
            color: KolTokens.inkFaint
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.px(14)
        }
        Text {
            objectName: "breadcrumbTitle"
            Layout.fillWidth: true
            Layout.minimumWidth: 24
            text: root.title
            elide: Text.ElideRight
            color: KolTokens.ink
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.px(14)
            font.weight: Font.Bold
        }

        TextField {
            id: search
            objectName: "searchField"
            Layout.preferredWidth: Math.max(80, Math.min(220, root.width - 560))
            implicitHeight: 36
            placeholderText: qsTr("Search")
            Accessible.role: Accessible.EditableText
            Accessible.name: qsTr("Search")
            placeholderTextColor: KolTokens.inkMuted
            color: KolTokens.ink
            leftPadding: 30
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.px(13)
            selectByMouse: true
            text: root.searchText
            onTextEdited: root.searchEdited(text)
            background: Rectangle {
                radius: KolTokens.radiusMd
                color: KolTokens.surface
                // As the other fields: 2 px of brand when focused, a 3:1 outline otherwise.
                border.width: search.activeFocus ? 2 : 1
                border.color: search.activeFocus ? KolTokens.brand : KolTokens.borderStrong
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
            text: qsTr("Pin All")
            minHeight: 36
            onClicked: root.pinAllRequested()
        }

        Text {
            objectName: "networkFetchText"
            visible: root.busy && !root.archive.running && text.length > 0
            text: root.pinRun.networkFetchText
            color: KolTokens.inkMuted
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textSmall
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        DangerButton {
            objectName: "cancelButton"

            // The widest the label has been during this run, in whole pixels: the count's digits
            // differ in width, and a button that only ever widens leaves the row's layout (and the
            // repainting of the search field and title it moves) to a few steps of a run, not
            // every one. The layout gives it exactly that width (minimum and preferred), so a
            // narrower count changes no size in the next frame's polish.
            property real widest: 0

            visible: root.busy
            glyph: "close"
            text: root.cancelLabel
            Layout.minimumWidth: widest
            Layout.preferredWidth: widest
            onImplicitWidthChanged: widest = visible ? Math.max(widest, Math.ceil(implicitWidth)) : 0
            onVisibleChanged: widest = visible ? Math.ceil(implicitWidth) : 0
            onClicked: {
                if (root.archive.running)
                    root.archive.cancel()
                else
                    root.pinRun.cancelPinAll()
            }
        }

        SquareButton {
            id: moreButton
            objectName: "moreButton"
            accessibleName: qsTr("More actions")
            text: "…"
            onClicked: menu.open()

            KolMenu {
                id: menu
                objectName: "moreMenu"
                y: moreButton.height + 4
                x: moreButton.width - width
                // Wide enough for the longest item ("… (no system tray)") and its keys.
                width: 320

                KeyedMenuItem {
                    objectName: "syncItem"
                    property string value: "sync"
                    text: qsTr("Sync")
                    keys: syncKeys.nativeText
                    onTriggered: root.syncRequested()
                }
                KeyedMenuItem {
                    objectName: "resetItem"
                    property string value: "reset_ipfs"
                    text: qsTr("Reset IPFS")
                    onTriggered: root.resetRequested()
                }
                KolMenuSeparator {}
                KeyedMenuItem {
                    objectName: "verifyItem"
                    property string value: "verify_pins"
                    text: qsTr("Verify pins")
                    enabled: root.archive.actionsEnabled
                    onTriggered: root.archive.verifyPins()
                }
                KeyedMenuItem {
                    objectName: "freeSpaceItem"
                    property string value: "free_space"
                    text: qsTr("Free space…")
                    enabled: root.archive.actionsEnabled
                    onTriggered: root.archive.freeSpace()
                }
                KeyedMenuItem {
                    objectName: "exportItem"
                    property string value: "export_archive"
                    text: qsTr("Export archive…")
                    enabled: root.archive.actionsEnabled
                    onTriggered: root.exportRequested(false)
                }
                KeyedMenuItem {
                    objectName: "exportAllItem"
                    property string value: "export_archive_all"
                    text: qsTr("Export all fandoms…")
                    enabled: root.archive.actionsEnabled
                    onTriggered: root.exportRequested(true)
                }
                KolMenuSeparator {}
                KeyedMenuItem {
                    objectName: "findItem"
                    text: qsTr("Search")
                    keys: findKeys.nativeText
                    onTriggered: {
                        search.forceActiveFocus()
                        search.selectAll()
                    }
                }
                KeyedMenuItem {
                    objectName: "clearSearchItem"
                    text: qsTr("Clear search")
                    keys: clearKeys.nativeText
                    enabled: search.text.length > 0
                    onTriggered: root.clearSearch()
                }
                KolMenuSeparator {}
                KeyedMenuItem {
                    objectName: "pinNewItem"
                    // What the collection gains while the app runs is pinned without Pin All.
                    text: qsTr("Pin new collectibles automatically")
                    checkable: true
                    enabled: !!root.pinRun.autoPin
                    checked: !!root.pinRun.autoPin && root.pinRun.autoPin.enabled
                    onToggled: {
                        if (root.pinRun.autoPin)
                            root.pinRun.autoPin.enabled = checked
                        checked = Qt.binding(() => !!root.pinRun.autoPin && root.pinRun.autoPin.enabled)
                    }
                }
                KeyedMenuItem {
                    objectName: "launchAtLoginItem"
                    text: qsTr("Launch at login")
                    checkable: true
                    enabled: !!root.desktop
                    checked: !!root.desktop && root.desktop.launchAtLogin
                    onToggled: {
                        if (root.desktop)
                            root.desktop.setLaunchAtLogin(checked)
                        // Shows what took effect, not the click.
                        checked = Qt.binding(() => !!root.desktop && root.desktop.launchAtLogin)
                    }
                }
                KeyedMenuItem {
                    objectName: "keepInTrayItem"
                    readonly property bool trayAvailable: !!root.desktop && root.desktop.trayAvailable
                    text: root.desktop && !trayAvailable ? qsTr("Keep running in the tray (no system tray)")
                                                         : qsTr("Keep running in the tray")
                    checkable: true
                    enabled: trayAvailable
                    checked: !!root.desktop && root.desktop.keepInTray
                    onToggled: {
                        if (root.desktop)
                            root.desktop.setKeepInTray(checked)
                        checked = Qt.binding(() => !!root.desktop && root.desktop.keepInTray)
                    }
                }
                KeyedMenuItem {
                    objectName: "reduceMotionItem"
                    // Starts from the desktop's setting; animations end at once and spinners stand still.
                    text: qsTr("Reduce motion")
                    checkable: true
                    checked: KolAccess.reducedMotion
                    onToggled: {
                        KolAccess.reducedMotion = checked
                        checked = Qt.binding(() => KolAccess.reducedMotion)
                    }
                }
                KolMenuSeparator {}
                KeyedMenuItem {
                    objectName: "preferencesItem"
                    text: qsTr("Preferences…")
                    keys: preferencesKeys.nativeText
                    onTriggered: root.preferencesRequested()
                }
                KeyedMenuItem {
                    objectName: "quitItem"
                    text: qsTr("Quit")
                    keys: quitKeys.nativeText
                    onTriggered: Qt.quit()
                }
            }
        }

        SquareButton {
            objectName: "helpButton"
            accessibleName: qsTr("Help")
            text: "?"
            KolToolTip {
                objectName: "helpToolTip"
                shown: parent.hovered || (parent.activeFocus && KolAccess.keyboardFocus)
                text: qsTr("Help")
            }
            onClicked: root.helpRequested()
        }
    }
}
