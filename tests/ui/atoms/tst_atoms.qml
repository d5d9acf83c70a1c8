import QtQuick
import QtTest
import Kolvex.Ui

Item {
    id: root

    width: 480
    height: 320

    Component {
        id: barComponent
        KolProgressBar { width: 200; thickness: 8 }
    }

    Component {
        id: pinComponent
        PinIconButton {}
    }

    Component {
        id: unpinComponent
        UnpinIconButton {}
    }

    Component {
        id: ghostComponent
        KolGhostButton { text: "Refresh collection"; glyph: "refresh" }
    }

    SignalSpy {
        id: clicks
        signalName: "clicked"
    }

    Component {
        id: statusComponent
        KolStatusIcon { size: 24 }
    }

    Component {
        id: spinnerComponent
        KolSpinner { size: 24 }
    }

    function sameColor(a, b) {
        return Qt.colorEqual(a, b)
    }

    // The colour drawn at (x, y) of an item, as "#rrggbb".
    function pixelAt(testCase, item, x, y) {
        var image = testCase.grabImage(item)
        return String(image.pixel(x, y))
    }

    TestCase {
        name: "KolProgressBar"
        when: windowShown

        function test_fractionAndColour_data() {
            return [
                { tag: "exactly 1", value: 1, fraction: 1, done: true },
                { tag: "0.999", value: 0.999, fraction: 0.999, done: false },
                { tag: "above 1", value: 1.7, fraction: 1, done: true },
                { tag: "below 0", value: -0.4, fraction: 0, done: false },
                { tag: "half", value: 0.5, fraction: 0.5, done: false },
                { tag: "zero", value: 0, fraction: 0, done: false }
            ]
        }

        function test_fractionAndColour(data) {
            var bar = createTemporaryObject(barComponent, root, { value: data.value })
            verify(bar)
            var fill = findChild(bar, "fill")
            var track = findChild(bar, "track")
            compare(bar.clampedValue, data.fraction)
            verify(sameColor(bar.barColor, data.done ? KolTokens.success : KolTokens.info))
            fuzzyCompare(fill.width, 200 * data.fraction, 0.0001)
            compare(fill.height, 8)
            compare(fill.visible, data.fraction > 0)
            compare(track.width, 200)
            verify(sameColor(track.color, KolTokens.surfaceSunken))
            waitForRendering(bar)

            // What is drawn: the middle of the bar is the bar colour when filled past it,
            // else the track.
            var middle = pixelAt(this, bar, 100, 4)
            var expected = data.fraction > 0.5 ? (data.done ? KolTokens.success : KolTokens.info)
                                                : KolTokens.surfaceSunken
            verify(sameColor(middle, expected), "middle pixel " + middle)
        }

        function test_callerColours() {
            var given = { value: 0.4, doneColor: "#ff00ff00", fillColor: "#ffff8800" }
            var bar = createTemporaryObject(barComponent, root, given)
            verify(sameColor(bar.barColor, "#ffff8800"))
            bar.value = 1
            verify(sameColor(bar.barColor, "#ff00ff00"))
            // The track keeps its default unless given.
            verify(sameColor(findChild(bar, "track").color, KolTokens.surfaceSunken))
            bar.trackColor = "#ff123456"
            verify(sameColor(findChild(bar, "track").color, "#ff123456"))

            var plain = createTemporaryObject(barComponent, root, { value: 0.4, doneColor: "#ff00ff00" })
            verify(sameColor(plain.barColor, KolTokens.info))
        }

        function test_notANumberIsEmpty() {
            var bar = createTemporaryObject(barComponent, root, { value: NaN })
            compare(bar.clampedValue, 0)
            compare(findChild(bar, "fill").visible, false)
        }
    }

    TestCase {
        name: "PinButtons"
        when: windowShown

        function test_busyPinIgnoresTaps() {
            var button = createTemporaryObject(pinComponent, root, { busy: true })
            verify(button)
            clicks.clear()
            clicks.target = button
            waitForRendering(button)
            verify(!button.enabled)
            verify(sameColor(button.glyphColor, KolTokens.inkFaint))
            mouseClick(button)
            compare(clicks.count, 0)

            button.busy = false
            verify(button.enabled)
            verify(sameColor(button.glyphColor, KolTokens.inkMuted))
            mouseClick(button)
            compare(clicks.count, 1)
        }

        function test_unpinAlwaysTaps() {
            var button = createTemporaryObject(unpinComponent, root)
            clicks.clear()
            clicks.target = button
            waitForRendering(button)
            verify(button.enabled)
            verify(sameColor(button.glyphColor, KolTokens.danger))
            mouseClick(button)
            mouseClick(button)
            compare(clicks.count, 2)
        }
    }

    TestCase {
        name: "KolGhostButton"
        when: windowShown

        function test_disabledIgnoresClicks() {
            var button = createTemporaryObject(ghostComponent, root, { minHeight: 40, enabled: false })
            clicks.clear()
            clicks.target = button
            waitForRendering(button)
            verify(button.height >= 40)
            mouseClick(button)
            compare(clicks.count, 0)

            button.enabled = true
            mouseClick(button)
            compare(clicks.count, 1)

            button.enabled = false
            mouseClick(button)
            compare(clicks.count, 1)
        }
    }

    TestCase {
        name: "KolStatusIcon"
        when: windowShown

        function test_kinds_data() {
            return [
                { tag: "pinned", kind: "pinned", disc: true, background: KolTokens.successBg },
                { tag: "error", kind: "error", disc: true, background: KolTokens.dangerBg },
                { tag: "queued", kind: "queued", disc: true, background: KolTokens.surfaceMuted },
                { tag: "pinning", kind: "pinning", disc: false, background: "transparent" }
            ]
        }

        function test_kinds(data) {
            var icon = createTemporaryObject(statusComponent, root, { kind: data.kind })
            waitForRendering(icon)
            compare(findChild(icon, "disc").visible, data.disc)
            compare(findChild(icon, "spinner").visible, !data.disc)
            verify(sameColor(icon.background, data.background))
            if (data.disc) {
                // A point inside the disc but off the mark shows the background.
                verify(sameColor(pixelAt(this, icon, 4, 12), data.background))
            }
        }
    }

    TestCase {
        name: "KolSpinner"
        when: windowShown

        // Spinners turn on one clock that runs only while one of them shows: a spinner that
        // hides or goes away lets go of it, or the window would be redrawn for ever.
        function test_sharedClock() {
            tryCompare(KolSpinClock, "spinners", 0)
            verify(!KolSpinClock.tick.running)
            var a = createTemporaryObject(spinnerComponent, root)
            var b = createTemporaryObject(spinnerComponent, root)
            compare(KolSpinClock.spinners, 2)
            verify(KolSpinClock.tick.running)
            var ringA = findChild(a, "ring")
            var ringB = findChild(b, "ring")
            var start = ringA.rotation
            tryVerify(function() { return ringA.rotation !== start }, 2000)
            compare(ringB.rotation, ringA.rotation)
            a.visible = false
            compare(KolSpinClock.spinners, 1)
            compare(ringA.rotation, 0)
            b.destroy()
            tryCompare(KolSpinClock, "spinners", 0)
            verify(!KolSpinClock.tick.running)
            a.visible = true
            compare(KolSpinClock.spinners, 1)
            a.destroy()
            tryCompare(KolSpinClock, "spinners", 0)
            verify(!KolSpinClock.tick.running)
        }
    }
}
