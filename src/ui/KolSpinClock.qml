pragma Singleton
import QtQuick

// The one clock of every spinner: a turn each 900 ms, stepped at 60 Hz and only while a spinner
// turns. Spinners sharing it cost one redraw a frame however many show, and a renderer with no
// display refresh to pace it (software, offscreen) does not redraw them as fast as it can.
QtObject {
    id: clock

    property int spinners: 0
    property real angle: 0
    readonly property int period: 900

    property Timer tick: Timer {
        interval: 16
        repeat: true
        running: clock.spinners > 0
        onTriggered: clock.angle = (Date.now() % clock.period) * 360 / clock.period
    }
}
