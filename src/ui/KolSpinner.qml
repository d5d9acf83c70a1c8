import QtQuick
// The module's own C++ types (KolAccess) are seen by an explicit import only: the implicit one is the folder.
import Kolvex.Ui
import QtQuick.Shapes

// An indeterminate circular spinner: a three-quarter ring turning on its own.
Item {
    id: root

    property color color: KolTokens.info
    property real size: 16
    property real weight: Math.max(1.5, size / 8)
    // Stands still (a still ring says "busy" as well) when the person asked for less motion.
    property bool running: visible && !KolAccess.reducedMotion
    property bool counted: false

    implicitWidth: size
    implicitHeight: size

    Shape {
        id: ring
        objectName: "ring"
        anchors.fill: parent
        antialiasing: true
        // Multisampled, the GPU's paths get smooth edges; the software renderer paints them
        // antialiased already, and a layer there only repaints it a second frame at every change.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4

        ShapePath {
            strokeColor: root.color
            strokeWidth: root.weight
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: root.size / 2
                centerY: root.size / 2
                radiusX: (root.size - root.weight) / 2
                radiusY: (root.size - root.weight) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }

        // The shared clock's angle: every spinner on screen turns in one redraw a frame.
        rotation: root.running ? KolSpinClock.angle : 0
    }

    // Counted by the clock while it turns, so the clock stops when no spinner shows.
    function count(on: bool) {
        if (on === counted)
            return
        counted = on
        KolSpinClock.spinners += on ? 1 : -1
    }
    onRunningChanged: count(running)
    Component.onCompleted: count(running)
    Component.onDestruction: count(false)
}
