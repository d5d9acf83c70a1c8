import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Kolvex.Ui
import Kolvex.Dashboard
import Kolvex.Fixture

// The dashboard's parts driven with plain values and small stand-ins for the KuboService and
// the tree model; the toolbar's controllers are real ones (Fixture.controller), their runs shown
// by taking turns of the operation gate.
Item {
    id: scene
    width: 1000
    height: 700

    // Stands in for the KuboService: its properties and the two slots the screens call.
    component FakeKubo: QtObject {
        property int status: 0
        property string errorMessage: ""
        property int lastExitCode: 0
        property bool hasExitCode: false
        property int peerCount: 0
        property string version: ""
        property string apiAddress: "127.0.0.1:5001"
        property string repoSizeText: ""
        property int starts: 0
        property int restarts: 0
        function startDaemon() { starts++ }
        function restartDaemon() { restarts++ }
    }

    // Stands in for the host's desktop integration; "refuse" plays a write that failed.
    component FakeDesktop: QtObject {
        property bool launchAtLogin: false
        property bool keepInTray: false
        property bool trayAvailable: true
        property bool refuse: false
        function setLaunchAtLogin(on) { if (!refuse) launchAtLogin = on }
        function setKeepInTray(on) { if (trayAvailable && !refuse) keepInTray = on }
    }

    // The panel and the main area take the service's values; these bind them from a FakeKubo
    // and call it back, as the sidebar and the dashboard screen do with the real one.
    component KuboPanel: DaemonPanel {
        property QtObject kubo: null
        status: kubo ? kubo.status : KuboService.Idle
        version: kubo ? kubo.version : ""
        errorText: kubo ? kubo.errorMessage : ""
        peerCount: kubo ? kubo.peerCount : 0
        storageText: kubo ? kubo.repoSizeText : ""
        address: kubo ? kubo.apiAddress : ""
        onStartRequested: kubo.startDaemon()
        onRestartRequested: kubo.restartDaemon()
    }
    component KuboMainArea: MainArea {
        property QtObject kubo: null
        daemonStatus: kubo ? kubo.status : KuboService.Idle
        lastExitCode: kubo ? kubo.lastExitCode : 0
        hasExitCode: kubo ? kubo.hasExitCode : false
        apiAddress: kubo ? kubo.apiAddress : ""
        onRetryDaemonRequested: kubo.startDaemon()
    }

    Component { id: kuboComponent; FakeKubo {} }
    Component { id: desktopComponent; FakeDesktop {} }
    Component { id: panelComponent; KuboPanel { width: 232 } }
    readonly property DashboardController controller: Fixture.controller
    readonly property OperationGate gate: controller.operationGate
    Component {
        id: mainAreaComponent
        KuboMainArea {
            width: 736
            height: 600
            pinRun: scene.controller.pinRun
            archive: scene.controller.archive
            hero: scene.controller.hero
        }
    }
    Component { id: bannerComponent; ErrorBanner { width: 600 } }
    Component { id: daemonBannerComponent; DaemonErrorBanner { width: 600; address: "127.0.0.1:5001" } }
    Component { id: confirmComponent; ConfirmDialog {} }
    Component { id: helpComponent; HelpDialog {} }
    Component {
        id: treeComponent
        CollectionTree { width: 700; height: 600 }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function findNamed(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        // a popup is not an item: its content hangs off contentItem
        if (item.children === undefined)
            return findNamed(item.contentItem, name)
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "DaemonPanel"
        when: windowShown

        function test_perStatus_data() {
            return [
                { tag: "idle", status: 0, label: "IDLE", bg: "#ece9e4", fg: "#6b6778", headline: "Daemon idle",
                  sub: "Click Start to launch the IPFS daemon.", button: "Start daemon", enabled: true,
                  starts: 1, restarts: 0, stats: false },
                { tag: "starting", status: 1, label: "STARTING", bg: "#fbe9d9", fg: "#aa4f0d", headline: "Starting daemon…",
                  sub: "Spawning Kubo subprocess and binding ports…", button: "Starting…", enabled: false,
                  starts: 0, restarts: 0, stats: false },
                { tag: "ready, no version", status: 2, label: "READY", bg: "#e5f5ec", fg: "#0c784d", headline: "Daemon ready",
                  sub: "127.0.0.1:5001", button: "Restart", enabled: true, starts: 0, restarts: 1, stats: true },
                { tag: "ready, version", status: 2, version: "0.30.0", label: "READY", bg: "#e5f5ec", fg: "#0c784d",
                  headline: "Daemon ready", sub: "127.0.0.1:5001 · Kubo v0.30.0", button: "Restart", enabled: true,
                  starts: 0, restarts: 1, stats: true },
                { tag: "error, no text", status: 3, label: "ERROR", bg: "#fbe6e6", fg: "#c72a2a", headline: "Daemon unreachable",
                  sub: "Could not bind to 127.0.0.1:5001", button: "Retry", enabled: true, starts: 1, restarts: 0, stats: false },
                { tag: "error, text", status: 3, error: "Kubo exited before it was ready", label: "ERROR", bg: "#fbe6e6",
                  fg: "#c72a2a", headline: "Daemon unreachable", sub: "Kubo exited before it was ready", button: "Retry",
                  enabled: true, starts: 1, restarts: 0, stats: false },
            ]
        }

        function test_storageLine() {
            const kubo = createTemporaryObject(kuboComponent, scene, { status: 2 })
            const panel = createTemporaryObject(panelComponent, scene, { kubo: kubo })
            const line = findNamed(panel, "storageLine")
            verify(!line.visible)
            kubo.repoSizeText = "12.3 MB used"
            verify(line.visible)
            compare(line.text, "12.3 MB used")
        }

        function test_perStatus(data) {
            const kubo = createTemporaryObject(kuboComponent, scene, {
                status: data.status, version: data.version || "", errorMessage: data.error || "" })
            const panel = createTemporaryObject(panelComponent, scene, { kubo: kubo })
            verify(panel)
            const pill = findNamed(panel, "daemonPill")
            compare(pill.label, data.label)
            compare(String(pill.background), data.bg)
            compare(String(pill.foreground), data.fg)
            compare(findNamed(panel, "daemonHeadline").text, data.headline)
            compare(findNamed(panel, "daemonSubLine").text, data.sub)
            compare(findNamed(panel, "daemonStats").visible, data.stats)

            const button = findNamed(panel, "daemonActionButton")
            verify(button)
            compare(button.text, data.button)
            compare(button.enabled, data.enabled)
            mouseClick(button)
            compare(kubo.starts, data.starts)
            compare(kubo.restarts, data.restarts)
        }

        // "{n} peers" from the service, and a way to the peers' preferences from the keyboard.
        function test_peersLine() {
            const kubo = createTemporaryObject(kuboComponent, scene, { status: 2, peerCount: 2 })
            const panel = createTemporaryObject(panelComponent, scene, { kubo: kubo })
            const line = findNamed(panel, "peersLine")
            verify(line.visible)
            compare(line.text, "2 peers")
            compare(line.Accessible.role, Accessible.Link)
            kubo.peerCount = 7
            compare(line.text, "7 peers")
            const spy = createTemporaryObject(spyComponent, scene, { target: panel, signalName: "peersRequested" })
            line.forceActiveFocus()
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Space)
            compare(spy.count, 2)
            kubo.status = 0
            verify(!line.visible)
        }

        function test_readyCellsAndRedraw() {
            const kubo = createTemporaryObject(kuboComponent, scene, { status: 2, peerCount: 0 })
            const panel = createTemporaryObject(panelComponent, scene, { kubo: kubo })
            compare(findNamed(findNamed(panel, "peersStat"), "statValue").text, "0")
            compare(findNamed(findNamed(panel, "inStat"), "statValue").text, "—")
            compare(findNamed(findNamed(panel, "outStat"), "statValue").text, "—")
            // every change of the service redraws the panel
            kubo.peerCount = 12
            compare(findNamed(findNamed(panel, "peersStat"), "statValue").text, "12")
            kubo.status = 3
            compare(findNamed(panel, "daemonHeadline").text, "Daemon unreachable")
            compare(findNamed(panel, "daemonStats").visible, false)
            compare(findNamed(panel, "daemonActionButton").text, "Retry")
        }
    }

    TestCase {
        name: "Toolbar"
        when: windowShown

        function initTestCase() {
            verify(scene.controller, Fixture.failure)
        }
        // Whatever a test started ends with it.
        function cleanup() {
            scene.gate.end(scene.gate.current)
        }

        function test_pinAllOnlyWhileReady_data() {
            return [
                { tag: "idle", status: 0, enabled: false },
                { tag: "starting", status: 1, enabled: false },
                { tag: "ready", status: 2, enabled: true },
                { tag: "error", status: 3, enabled: false },
            ]
        }

        function test_pinAllOnlyWhileReady(data) {
            const kubo = createTemporaryObject(kuboComponent, scene, { status: data.status })
            const area = createTemporaryObject(mainAreaComponent, scene, { kubo: kubo })
            const pinAll = findNamed(area, "pinAllButton")
            verify(pinAll.visible)
            compare(pinAll.enabled, data.enabled)
            const spy = createTemporaryObject(spyComponent, scene, { target: area, signalName: "pinAllRequested" })
            mouseClick(pinAll)
            compare(spy.count, data.enabled ? 1 : 0)
            // the daemon error banner shows only in error
            compare(findNamed(area, "daemonErrorBanner").visible, data.status === 3)
        }

        function test_cancelLabel() {
            const kubo = createTemporaryObject(kuboComponent, scene, { status: 2 })
            verify(scene.gate.begin(OperationGate.PinAll))
            const area = createTemporaryObject(mainAreaComponent, scene, { kubo: kubo })
            const cancel = findNamed(area, "cancelButton")
            verify(cancel.visible)
            verify(!findNamed(area, "pinAllButton").visible)
            compare(cancel.text, "Cancel")
            scene.gate.setProgress(1, 40)
            compare(cancel.text, "Cancel (1/40)")
            verify(!scene.controller.pinRun.cancelRequested)
            mouseClick(cancel)
            verify(scene.controller.pinRun.cancelRequested)
            scene.gate.end(OperationGate.PinAll)
            verify(!cancel.visible)
            verify(findNamed(area, "pinAllButton").visible)
        }

        // Through a run the cancel button only widens, to whole pixels, and its label always
        // fits inside it; the next run starts from its own label again.
        function test_cancelWidthOnlyGrows() {
            const kubo = createTemporaryObject(kuboComponent, scene, { status: 2 })
            verify(scene.gate.begin(OperationGate.PinAll))
            const area = createTemporaryObject(mainAreaComponent, scene, { kubo: kubo })
            const cancel = findNamed(area, "cancelButton")
            const label = findNamed(cancel, "buttonLabel")
            let widest = 0
            for (const [done, total] of [[1, 1000], [888, 1000], [11, 1000], [1000, 1000], [7, 1000]]) {
                scene.gate.setProgress(done, total)
                waitForRendering(area)
                compare(cancel.text, "Cancel (" + done + "/" + total + ")")
                verify(cancel.width >= widest, cancel.text)
                compare(cancel.width, Math.round(cancel.width))
                verify(cancel.width >= Math.ceil(cancel.implicitWidth), cancel.text)
                widest = cancel.width
                const box = label.mapToItem(cancel, 0, 0, label.implicitWidth, label.height)
                verify(box.x >= cancel.leftPadding - 1 && box.x + box.width <= cancel.width - cancel.rightPadding + 1, cancel.text)
            }
            scene.gate.end(OperationGate.PinAll)
            verify(scene.gate.begin(OperationGate.PinAll))
            scene.gate.setProgress(1, 2)
            waitForRendering(area)
            compare(cancel.width, Math.ceil(cancel.implicitWidth))
            verify(cancel.width < widest)
            scene.gate.end(OperationGate.PinAll)
        }

        function test_menuAndHelp() {
            const area = createTemporaryObject(mainAreaComponent, scene, {})
            const menu = findNamed(area, "moreButton")
            const syncSpy = createTemporaryObject(spyComponent, scene, { target: area, signalName: "syncRequested" })
            const resetSpy = createTemporaryObject(spyComponent, scene, { target: area, signalName: "resetRequested" })
            const helpSpy = createTemporaryObject(spyComponent, scene, { target: area, signalName: "helpRequested" })
            const searchSpy = createTemporaryObject(spyComponent, scene, { target: area, signalName: "searchEdited" })

            mouseClick(menu)
            const menuObject = findMenu(menu)
            verify(menuObject)
            tryCompare(menuObject, "opened", true)
            compare(menuObject.itemAt(0).text, "Sync")
            compare(menuObject.itemAt(1).text, "Reset IPFS")
            menuObject.itemAt(0).triggered()
            compare(syncSpy.count, 1)
            menuObject.itemAt(1).triggered()
            compare(resetSpy.count, 1)

            const help = findNamed(area, "helpButton")
            const hint = findInData(help, "helpToolTip")
            compare(hint.text, "Help")
            mouseMove(help)
            tryCompare(hint, "visible", true)
            mouseClick(help)
            compare(helpSpy.count, 1)

            const search = findNamed(area, "searchField")
            mouseClick(search)
            keyClick(Qt.Key_A)
            compare(searchSpy.count, 1)
            compare(searchSpy.signalArguments[0][0], "a")
        }

        function test_keyboardShortcuts() {
            const area = createTemporaryObject(mainAreaComponent, scene, {})
            const syncSpy = createTemporaryObject(spyComponent, scene, { target: area, signalName: "syncRequested" })
            const searchSpy = createTemporaryObject(spyComponent, scene, { target: area, signalName: "searchEdited" })
            const search = findNamed(area, "searchField")
            verify(!search.activeFocus)

            keyClick(Qt.Key_F5)
            compare(syncSpy.count, 1)

            keySequence(StandardKey.Find)
            verify(search.activeFocus)
            keyClick(Qt.Key_K)
            keyClick(Qt.Key_O)
            compare(search.text, "ko")

            keyClick(Qt.Key_Escape)
            compare(search.text, "")
            compare(searchSpy.signalArguments[searchSpy.count - 1][0], "")
            const edits = searchSpy.count
            // Nothing left to clear: Escape is not taken.
            keyClick(Qt.Key_Escape)
            compare(searchSpy.count, edits)

            // Ctrl+F again selects what is there, so typing replaces it.
            area.searchText = "old"
            search.focus = false
            keySequence(StandardKey.Find)
            verify(search.activeFocus)
            keyClick(Qt.Key_N)
            compare(search.text, "n")
        }

        function menuItem(menuObject, name) {
            for (let i = 0; i < menuObject.count; ++i) {
                const item = menuObject.itemAt(i)
                if (item && item.objectName === name)
                    return item
            }
            return null
        }

        function openMenu(area) {
            const button = findNamed(area, "moreButton")
            mouseClick(button)
            const menuObject = findMenu(button)
            tryCompare(menuObject, "opened", true)
            return menuObject
        }

        function test_menuShowsShortcuts_data() {
            return [
                { tag: "sync", item: "syncItem", keys: "F5" },
                { tag: "search", item: "findItem", keys: "Ctrl+F" },
                { tag: "clear", item: "clearSearchItem", keys: "Esc" },
                { tag: "quit", item: "quitItem", keys: "Ctrl+Q" },
                { tag: "preferences", item: "preferencesItem", keys: "Ctrl+," },
                { tag: "reset has none", item: "resetItem", keys: "" },
            ]
        }

        function test_menuShowsShortcuts(data) {
            const area = createTemporaryObject(mainAreaComponent, scene, {})
            const menuObject = openMenu(area)
            const item = menuItem(menuObject, data.item)
            verify(item)
            const keys = findNamed(item, "shortcutText")
            compare(keys.text, data.keys)
            compare(keys.visible, data.keys.length > 0)
            menuObject.close()
        }

        function test_menuToggles_data() {
            return [
                { tag: "no host", host: false, tray: true, refuse: false, enabled: false, after: false,
                  trayText: "Keep running in the tray" },
                { tag: "turned on", host: true, tray: true, refuse: false, enabled: true, after: true,
                  trayText: "Keep running in the tray" },
                { tag: "refused", host: true, tray: true, refuse: true, enabled: true, after: false,
                  trayText: "Keep running in the tray" },
                { tag: "turned on with Enter", host: true, tray: true, refuse: false, enabled: true, after: true,
                  trayText: "Keep running in the tray", key: Qt.Key_Return },
                { tag: "turned on with Space", host: true, tray: true, refuse: false, enabled: true, after: true,
                  trayText: "Keep running in the tray", key: Qt.Key_Space },
            ]
        }

        function test_menuToggles(data) {
            const desktop = data.host ? createTemporaryObject(desktopComponent, scene,
                                                              { trayAvailable: data.tray, refuse: data.refuse })
                                      : null
            const area = createTemporaryObject(mainAreaComponent, scene, { desktop: desktop })
            for (const name of ["launchAtLoginItem", "keepInTrayItem"]) {
                const menuObject = openMenu(area)
                const item = menuItem(menuObject, name)
                verify(item.checkable)
                compare(item.checked, false)
                compare(item.enabled, data.enabled)
                if (name === "keepInTrayItem")
                    compare(item.text, data.trayText)
                if (!data.enabled) {
                    menuObject.close()
                    continue
                }
                if (data.key) {
                    for (let i = 0; i < menuObject.count && !item.activeFocus; ++i)
                        keyClick(Qt.Key_Down)
                    verify(item.activeFocus)
                    keyClick(data.key)
                } else {
                    mouseClick(item)
                }
                tryCompare(menuObject, "visible", false)
                compare(item.checked, data.after)
                compare(name === "launchAtLoginItem" ? desktop.launchAtLogin : desktop.keepInTray, data.after)
                // The item follows the host, not its own last click.
                if (data.after) {
                    if (name === "launchAtLoginItem")
                        desktop.launchAtLogin = false
                    else
                        desktop.keepInTray = false
                    compare(item.checked, false)
                }
            }
        }

        // "Pin new collectibles automatically": a check box named for what it does, reached with
        // the arrows from the "…" button and toggled with Space or Enter; it shows what the pin
        // runs hold, not its own last press.
        function test_pinNewItem_data() {
            return [
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Enter", key: Qt.Key_Return },
            ]
        }

        function test_pinNewItem(data) {
            const autoPin = scene.controller.pinRun.autoPin
            autoPin.enabled = false
            const area = createTemporaryObject(mainAreaComponent, scene, {})
            const button = findNamed(area, "moreButton")
            const menuObject = findMenu(button)
            const item = menuItem(menuObject, "pinNewItem")
            verify(item)
            compare(item.text, "Pin new collectibles automatically")
            compare(item.Accessible.name, "Pin new collectibles automatically")
            compare(item.Accessible.role, Accessible.CheckBox)
            for (const expected of [true, false]) {
                button.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Return)
                tryCompare(menuObject, "opened", true)
                for (let i = 0; i < menuObject.count && !item.activeFocus; ++i)
                    keyClick(Qt.Key_Down)
                verify(item.activeFocus)
                compare(item.checked, !expected)
                keyClick(data.key)
                tryCompare(menuObject, "visible", false)
                compare(autoPin.enabled, expected)
                compare(item.checked, expected)
                compare(item.Accessible.checked, expected)
            }
            autoPin.enabled = true
            verify(item.checked)
            autoPin.enabled = false
            verify(!item.checked)
        }

        function test_noTraySaysSo() {
            const desktop = createTemporaryObject(desktopComponent, scene, { trayAvailable: false })
            const area = createTemporaryObject(mainAreaComponent, scene, { desktop: desktop })
            const menuObject = openMenu(area)
            const item = menuItem(menuObject, "keepInTrayItem")
            compare(item.text, "Keep running in the tray (no system tray)")
            verify(!item.enabled)
            verify(!item.checked)
            mouseClick(item)
            verify(!desktop.keepInTray)
            menuObject.close()
        }

        // Verify, Free space and Export are offered only when the controller says so (not while
        // Pin All runs); while one runs, its progress takes Pin All's place and Cancel goes to it.
        function test_archiveActions() {
            const kubo = createTemporaryObject(kuboComponent, scene, { status: 2 })
            const area = createTemporaryObject(mainAreaComponent, scene, { kubo: kubo })
            const menuObject = findMenu(findNamed(area, "moreButton"))
            const names = ["verifyItem", "freeSpaceItem", "exportItem", "exportAllItem"]
            const texts = ["Verify pins", "Free space…", "Export archive…", "Export all fandoms…"]
            verify(scene.gate.begin(OperationGate.PinAll))
            for (let i = 0; i < names.length; ++i) {
                const item = menuItem(menuObject, names[i])
                verify(item)
                compare(item.text, texts[i])
                verify(!item.enabled)
            }
            scene.gate.end(OperationGate.PinAll)
            for (const name of names)
                verify(menuItem(menuObject, name).enabled)

            // Export asks the screen for a folder; Free space asks first; Verify runs.
            const exportSpy = createTemporaryObject(spyComponent, scene, { target: area, signalName: "exportRequested" })
            menuItem(menuObject, "exportItem").triggered()
            menuItem(menuObject, "exportAllItem").triggered()
            compare(exportSpy.count, 2)
            compare(exportSpy.signalArguments[0][0], false)
            compare(exportSpy.signalArguments[1][0], true)
            const questions = createTemporaryObject(spyComponent, scene,
                                                    { target: scene.controller.confirmBroker, signalName: "confirmRequested" })
            menuItem(menuObject, "freeSpaceItem").triggered()
            compare(questions.count, 1)
            compare(questions.signalArguments[0][1], "Free space?")
            scene.controller.confirmBroker.answerConfirm(questions.signalArguments[0][0], false)
            menuItem(menuObject, "verifyItem").triggered()
            compare(scene.controller.archive.activity, "verify")
            verify(!menuItem(menuObject, "exportItem").enabled)
            tryCompare(scene.controller.archive, "running", false)
            compare(scene.controller.toaster.message, "All 0 pinned assets verified.")

            verify(scene.gate.begin(OperationGate.Verify))
            scene.gate.setProgress(2, 5)
            const cancel = findNamed(area, "cancelButton")
            verify(cancel.visible)
            verify(!findNamed(area, "pinAllButton").visible)
            compare(cancel.text, "Cancel (2/5)")
            mouseClick(cancel)
            verify(scene.controller.archive.cancelRequested)
            scene.gate.end(OperationGate.Verify)
            verify(findNamed(area, "pinAllButton").visible)
        }

        function findInData(item, name) {
            for (let i = 0; i < item.data.length; ++i) {
                if (item.data[i].objectName === name)
                    return item.data[i]
            }
            return null
        }
        function findMenu(button) {
            return findInData(button, "moreMenu")
        }
    }

    Component { id: toastComponent; Toast {} }

    TestCase {
        name: "Toast"
        when: windowShown

        // The mark (spinner, or the check on success) and the text sit side by side inside the
        // pill, however long the text, and the pill follows the text at once.
        function test_layout_data() {
            return [
                { tag: "progress", success: false, message: "Pinning 1/467…" },
                { tag: "longer progress", success: false, message: "Pinning 466/467…" },
                { tag: "success", success: true, message: "Pinned successfully." },
            ]
        }
        function test_layout(data) {
            const toast = createTemporaryObject(toastComponent, scene, { message: "x", success: !data.success })
            const before = toast.width
            toast.success = data.success
            toast.message = data.message
            const text = findNamed(toast, "toastMessage")
            const mark = findNamed(toast, data.success ? "toastCheck" : "toastSpinner")
            const other = findNamed(toast, data.success ? "toastSpinner" : "toastCheck")
            verify(mark.visible)
            verify(!other.visible)
            // no frame in between: the geometry is there as soon as the values are
            verify(toast.width > before)
            const m = mark.mapToItem(toast, 0, 0, mark.width, mark.height)
            const t = text.mapToItem(toast, 0, 0, text.width, text.height)
            compare(text.width, text.implicitWidth)
            compare(t.x - (m.x + m.width), 10)
            compare(m.x, 16)
            compare(toast.width, t.x + t.width + 16)
            fuzzyCompare(m.y + m.height / 2, toast.height / 2, 0.5)
            fuzzyCompare(t.y + t.height / 2, toast.height / 2, 0.5)
        }
    }

    TestCase {
        name: "Banners"
        when: windowShown

        function cleanup() {
            scene.gate.end(scene.gate.current)
        }

        function test_failedPinsTitle_data() {
            return [
                { tag: "one", count: 1, title: "1 asset failed to pin" },
                { tag: "two", count: 2, title: "2 assets failed to pin" },
                { tag: "many", count: 17, title: "17 assets failed to pin" },
            ]
        }

        function test_failedPinsTitle(data) {
            const banner = createTemporaryObject(bannerComponent, scene, { count: data.count })
            compare(findNamed(banner, "bannerTitle").text, data.title)
        }

        function test_failedPinsActions() {
            const banner = createTemporaryObject(bannerComponent, scene, { count: 3 })
            const retry = createTemporaryObject(spyComponent, scene, { target: banner, signalName: "retryAll" })
            const dismiss = createTemporaryObject(spyComponent, scene, { target: banner, signalName: "dismiss" })
            mouseClick(findNamed(banner, "retryAllButton"))
            compare(retry.count, 1)
            compare(dismiss.count, 0)
            mouseClick(findNamed(banner, "dismissButton"))
            compare(dismiss.count, 1)
        }

        function test_retryAllWhileDaemonDown() {
            // "Retry all" stays available when the daemon is not ready
            const kubo = createTemporaryObject(kuboComponent, scene, { status: 1 })
            const area = createTemporaryObject(mainAreaComponent, scene, { kubo: kubo, failedBannerShown: true })
            const spy = createTemporaryObject(spyComponent, scene, { target: area, signalName: "pinAllRequested" })
            const banner = findNamed(area, "failedPinsBanner")
            verify(banner.visible)
            const retry = findNamed(banner, "retryAllButton")
            verify(retry.enabled)
            mouseClick(retry)
            compare(spy.count, 1)
        }

        function test_retryAllOffWhilePinAllRuns() {
            // Pin All under way is the retry; a second run would race it
            const kubo = createTemporaryObject(kuboComponent, scene, { status: 2 })
            verify(scene.gate.begin(OperationGate.PinAll))
            const area = createTemporaryObject(mainAreaComponent, scene, { kubo: kubo, failedBannerShown: true })
            const spy = createTemporaryObject(spyComponent, scene, { target: area, signalName: "pinAllRequested" })
            const retry = findNamed(findNamed(area, "failedPinsBanner"), "retryAllButton")
            verify(!retry.enabled)
            mouseClick(retry)
            compare(spy.count, 0)
            scene.gate.end(OperationGate.PinAll)
            verify(retry.enabled)
        }

        function test_exitCode_data() {
            return [
                { tag: "none", has: false, code: 0, text: "—" },
                { tag: "one", has: true, code: 1, text: "1" },
                { tag: "zero", has: true, code: 0, text: "0" },
                { tag: "killed", has: true, code: -9, text: "-9" },
            ]
        }

        function test_exitCode(data) {
            const banner = createTemporaryObject(daemonBannerComponent, scene, { lastExitCode: data.code, hasExitCode: data.has })
            compare(findNamed(findNamed(banner, "exitCodeDiag"), "diagValue").text, data.text)
            compare(findNamed(findNamed(banner, "processDiag"), "diagValue").text, "kubo")
            compare(findNamed(banner, "bannerTitle").text, "IPFS daemon couldn't start")
        }

        function test_failureTextAndLogs_data() {
            return [
                { tag: "port taken", error: "daemon exited before becoming ready (code 1)\nError: serveHTTPApi: "
                  + "manet.Listen(/ip4/127.0.0.1/tcp/5001) failed: listen tcp 127.0.0.1:5001: bind: address already in use",
                  port: true },
                { tag: "other failure", error: "daemon exited before becoming ready (code 1)\nError: fs-repo requires migration",
                  port: false },
                { tag: "binary missing", error: "Kubo binary not found. Run scripts/download-kubo.sh first.", port: false }
            ]
        }
        function test_failureTextAndLogs(data) {
            // The headline stays; the port is blamed only when the port failed; the service's
            // own text is under it; "View logs →" asks for the log view
            const banner = createTemporaryObject(daemonBannerComponent, scene, { errorText: data.error })
            compare(findNamed(banner, "bannerTitle").text, "IPFS daemon couldn't start")
            compare(findNamed(banner, "bannerSentence").visible, data.port)
            compare(findNamed(banner, "bannerDisabledSentence").visible, !data.port)
            const text = findNamed(banner, "bannerErrorText")
            verify(text.visible)
            compare(text.text, data.error)
            const logs = createTemporaryObject(spyComponent, scene, { target: banner, signalName: "viewLogsRequested" })
            mouseClick(findNamed(banner, "viewLogs"))
            compare(logs.count, 1)
        }

        function test_addressChipInTheSentence() {
            const banner = createTemporaryObject(daemonBannerComponent, scene, {})
            const sentence = findNamed(banner, "bannerSentence")
            compare(sentence.text, "Port 127.0.0.1:5001 is already in use by another process. "
                    + "Pin All is disabled until the daemon is reachable.")
            const chip = findNamed(sentence, "addressChip")
            const chipText = findNamed(chip, "codeChipText")
            compare(chipText.text, "127.0.0.1:5001")
            compare(chipText.font.family, KolTokens.monoFont)
            compare(chipText.color, Qt.color("#FF7C2222"))
            verify(chip.radius > 0 && chip.border.width > 0)
            // "Port" comes first on the first line, the chip right after it
            // (each word sits in its own cell; the chip fills the cell of the sentence's %1)
            const first = sentence.children[0]
            compare(first.modelData, "Port")
            compare(chip.parent.y, first.y)
            verify(chip.parent.x > first.x + first.width)
            // the sentence wraps inside the banner's text column
            tryVerify(() => sentence.height > 1.5 * chip.height)
            for (let i = 0; i < sentence.children.length; ++i) {
                const word = sentence.children[i]
                if (word.visible)
                    verify(word.x + word.width <= sentence.width + 0.5, "word " + i + " sticks out")
            }
        }

        function test_retryConnectionStartsDaemon() {
            const kubo = createTemporaryObject(kuboComponent, scene, { status: 3, lastExitCode: 1, hasExitCode: true })
            const area = createTemporaryObject(mainAreaComponent, scene, { kubo: kubo })
            const banner = findNamed(area, "daemonErrorBanner")
            verify(banner.visible)
            compare(findNamed(findNamed(banner, "exitCodeDiag"), "diagValue").text, "1")
            mouseClick(findNamed(banner, "retryConnectionButton"))
            compare(kubo.starts, 1)
            kubo.status = 2
            verify(!banner.visible)
        }
    }

    TestCase {
        name: "ConfirmDialog"
        when: windowShown

        function test_answers() {
            const dialog = createTemporaryObject(confirmComponent, scene, {})
            const spy = createTemporaryObject(spyComponent, scene, { target: dialog, signalName: "answered" })

            dialog.ask(7, "Reset IPFS?", "text", "Cancel", "Reset")
            tryCompare(dialog, "opened", true)
            mouseClick(findNamed(dialog.contentItem, "confirmOk"))
            tryCompare(dialog, "visible", false)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 7)
            compare(spy.signalArguments[0][1], true)

            // closing without a choice answers no, once
            dialog.ask(8, "Pin All Images?", "text", "Cancel", "Yes, Pin All")
            tryCompare(dialog, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
            compare(spy.count, 2)
            compare(spy.signalArguments[1][0], 8)
            compare(spy.signalArguments[1][1], false)

            dialog.ask(9, "Reset IPFS?", "text", "Cancel", "Reset")
            tryCompare(dialog, "opened", true)
            mouseClick(findNamed(dialog.contentItem, "confirmCancel"))
            tryCompare(dialog, "visible", false)
            compare(spy.count, 3)
            compare(spy.signalArguments[2][1], false)
        }
    }

    QtObject { id: daemonBook; property string text: "Initializing daemon...\nDaemon is ready" }
    QtObject { id: appBook; property string text: "" }
    Component { id: logComponent; LogDialog { daemonLog: daemonBook; appLog: appBook } }

    TestCase {
        name: "LogDialog"
        when: windowShown

        function test_showsAndCopiesBothLogs() {
            const dialog = createTemporaryObject(logComponent, scene, {})
            dialog.open()
            tryCompare(dialog, "opened", true)
            compare(findNamed(dialog.contentItem, "daemonLogText").text, "Initializing daemon...\nDaemon is ready")
            compare(findNamed(dialog.contentItem, "appLogText").text, "No log lines yet.")
            compare(dialog.reportText, "IPFS daemon\nInitializing daemon...\nDaemon is ready\n\nKolvex IPFS\n(no lines)\n")
            appBook.text = "[Kubo] status ready"
            compare(findNamed(dialog.contentItem, "appLogText").text, "[Kubo] status ready")
            mouseClick(findNamed(dialog.contentItem, "copyLogsButton"))
            verify(findNamed(dialog.contentItem, "copiedNote").visible)
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
        }
    }

    TestCase {
        name: "HelpDialog"
        when: windowShown

        function test_escapeCloses() {
            const dialog = createTemporaryObject(helpComponent, scene, {})
            dialog.open()
            tryCompare(dialog, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
        }
    }

    ListModel {
        id: rows
        ListElement {
            kind: CollectionTreeModel.Set; title: "Starter Set"; totalCount: 3; counterText: "1/3 pinned"; progress: 0.33; expanded: true
            hasPinAction: true; anyInFlight: false; subtitle: ""; initials: ""; imageUrl: ""; statusLabel: "Errors"
            statusBackground: "#fbe6e6"; statusForeground: "#c72a2a"; statusKind: "error"; fileName: ""; cid: ""
            truncatedCid: ""; gatewayUrl: ""; pinStatus: ""; pinStatusLabel: ""; pinStatusColor: "black"
            inFlight: false; hasUnpinAction: false; errorMessage: ""
        }
        ListElement {
            kind: CollectionTreeModel.Item; title: "A very long item title that cannot possibly fit in the row and must be elided"
            totalCount: 3; counterText: "1/3"; progress: 0.33; expanded: true; hasPinAction: true; anyInFlight: true
            subtitle: "1 variants · 3 assets"; initials: "AV"; imageUrl: "http://127.0.0.1:9/missing.png"
            statusLabel: "Errors"; statusBackground: "#fbe6e6"; statusForeground: "#c72a2a"; statusKind: "error"
            fileName: ""; cid: ""; truncatedCid: ""; gatewayUrl: ""; pinStatus: ""; pinStatusLabel: ""
            pinStatusColor: "black"; inFlight: false; hasUnpinAction: false; errorMessage: ""
        }
        ListElement {
            kind: CollectionTreeModel.Variant; title: "Holo"; totalCount: 3; counterText: "1/3"; progress: 0.33; expanded: true
            hasPinAction: true; anyInFlight: false; subtitle: ""; initials: ""; imageUrl: ""; statusLabel: "Errors"
            statusBackground: "#fbe6e6"; statusForeground: "#c72a2a"; statusKind: "error"; fileName: ""; cid: ""
            truncatedCid: ""; gatewayUrl: ""; pinStatus: ""; pinStatusLabel: ""; pinStatusColor: "black"
            inFlight: false; hasUnpinAction: false; errorMessage: ""
        }
        ListElement {
            kind: CollectionTreeModel.Asset; title: "front.png"; fileName: "front.png"; imageUrl: ""; totalCount: 0; counterText: ""
            progress: 0; expanded: false; hasPinAction: false; anyInFlight: false; subtitle: ""; initials: ""
            statusLabel: ""; statusBackground: "white"; statusForeground: "black"; statusKind: "pinned"
            cid: "bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy"; truncatedCid: "bafkreig…a4s52zy"
            gatewayUrl: "http://127.0.0.1:8080/ipfs/bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy"
            pinStatus: "pinned"; pinStatusLabel: "pinned"; pinStatusColor: "#0c784d"; inFlight: false
            hasUnpinAction: true; errorMessage: "No error details recorded."
        }
        ListElement {
            kind: CollectionTreeModel.Asset; title: "back.png"; fileName: "back.png"; imageUrl: ""; totalCount: 0; counterText: ""
            progress: 0; expanded: false; hasPinAction: true; anyInFlight: false; subtitle: ""; initials: ""
            statusLabel: ""; statusBackground: "white"; statusForeground: "black"; statusKind: "error"; cid: ""
            truncatedCid: ""; gatewayUrl: ""; pinStatus: "error"; pinStatusLabel: "error"; pinStatusColor: "#c72a2a"
            inFlight: false; hasUnpinAction: false; errorMessage: "No error details recorded."
        }
    }

    TestCase {
        name: "CollectionTree"
        when: windowShown

        function rowItem(tree, index) {
            tree.positionViewAtIndex(index, ListView.Contain)
            return tree.itemAtIndex(index)
        }

        function test_rowsAndActions() {
            const tree = createTemporaryObject(treeComponent, scene, { model: rows })
            waitForRendering(tree)
            const toggled = createTemporaryObject(spyComponent, scene, { target: tree, signalName: "rowToggled" })
            const pinned = createTemporaryObject(spyComponent, scene, { target: tree, signalName: "rowPinned" })
            const unpinned = createTemporaryObject(spyComponent, scene, { target: tree, signalName: "rowUnpinned" })

            const header = rowItem(tree, 0)
            compare(findNamed(header, "setAssets").text, "3 assets")
            compare(findNamed(header, "setCounter").text, "1/3 pinned")
            mouseClick(findNamed(header, "setTitle"))
            compare(toggled.count, 1)
            compare(toggled.signalArguments[0][0], 0)
            mouseClick(findNamed(header, "setPin"))
            compare(pinned.count, 1)

            // a busy pin control ignores the tap, which then toggles the row
            const item = rowItem(tree, 1)
            const itemPin = findNamed(item, "itemPin")
            verify(itemPin.visible)
            verify(!itemPin.enabled)
            mouseClick(itemPin)
            compare(pinned.count, 1)
            compare(toggled.count, 2)
            compare(toggled.signalArguments[1][0], 1)
            // the long title is cut and keeps the controls inside the row
            const title = findNamed(item, "itemTitle")
            verify(title.truncated)
            const pill = findNamed(item, "itemStatus")
            verify(pill.mapToItem(item, pill.width, 0).x <= item.width)
            // a broken image keeps the initials box
            tryVerify(() => findNamed(item, "avatarImage").status === Image.Error, 5000)
            verify(findNamed(item, "initialsBox").visible)

            const pinnedAsset = rowItem(tree, 3)
            verify(findNamed(pinnedAsset, "gatewayButton").visible)
            verify(findNamed(pinnedAsset, "assetUnpin").visible)
            verify(!findNamed(pinnedAsset, "assetPin").visible)
            mouseClick(findNamed(pinnedAsset, "assetUnpin"))
            compare(unpinned.count, 1)
            compare(unpinned.signalArguments[0][0], 3)

            const failedAsset = rowItem(tree, 4)
            verify(!findNamed(failedAsset, "cidControl").visible)
            verify(!findNamed(failedAsset, "gatewayButton").visible)
            const label = findNamed(failedAsset, "assetStatusLabel")
            compare(label.text, "error")
            verify(label.font.underline)
            mouseClick(findNamed(failedAsset, "assetPin"))
            compare(pinned.count, 2)
            compare(pinned.signalArguments[1][0], 4)
        }

        function test_errorDialog() {
            const tree = createTemporaryObject(treeComponent, scene, { model: rows })
            waitForRendering(tree)
            const failedAsset = rowItem(tree, 4)
            mouseClick(findNamed(failedAsset, "assetStatusLabel"))
            const dialog = tree.errorDialog
            verify(dialog)
            tryCompare(dialog, "opened", true)
            compare(findNamed(dialog.contentItem, "pinErrorTitle").text, "Pin error")
            compare(findNamed(dialog.contentItem, "pinErrorMessage").text, "No error details recorded.")
            mouseClick(findNamed(dialog.contentItem, "dismissButton"))
            tryCompare(dialog, "visible", false)
        }

        function test_copiedFeedback() {
            const tree = createTemporaryObject(treeComponent, scene, { model: rows })
            waitForRendering(tree)
            const asset = rowItem(tree, 3)
            const cidText = findNamed(asset, "cidText")
            compare(cidText.text, "bafkreig…a4s52zy")
            compare(findNamed(asset, "cidGlyph").name, "copy")
            const clicked = Date.now()
            mouseClick(findNamed(asset, "cidControl"))
            compare(cidText.text, "copied!")
            compare(String(cidText.color), "#0c784d")
            compare(findNamed(asset, "cidGlyph").name, "check")
            // Back to the CID after 1400 ms, not sooner (a slow machine can only make it later).
            tryCompare(cidText, "text", "bafkreig…a4s52zy", 20000)
            // (A coarse timer may fire up to 5% early.)
            verify(Date.now() - clicked >= 1330, "the feedback ended after " + (Date.now() - clicked) + " ms")
            compare(String(cidText.color), "#6b6778")
        }
    }
}
