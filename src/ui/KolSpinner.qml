import QtQuick
import QtQuick.Shapes

// An indeterminate circular spinner: a three-quarter ring turning on its own.
Item {
    id: root

    property color color: KolTokens.info
    property real size: 16
    property real weight: Math.max(1.5, size / 8)
    property bool running: visible

    implicitWidth: size
    implicitHeight: size

    Shape {
        id: ring
        anchors.fill: parent
        antialiasing: true
        layer.enabled: true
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

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.running
        }
    }
}
