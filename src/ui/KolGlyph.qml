import QtQuick
import QtQuick.Shapes

// One of the app's own line glyphs, drawn on a 24-unit grid with rounded strokes and scaled
// to `size`.
Item {
    id: root

    property string name: ""
    property color color: KolTokens.ink
    property real size: 20
    property real weight: 2

    readonly property var paths: ({
        "download": "M12 4 V14.5 M7.5 10 L12 14.5 L16.5 10 M4.5 15 V17.5 Q4.5 19.5 6.5 19.5 H17.5 Q19.5 19.5 19.5 17.5 V15",
        "upload": "M12 14.5 V4 M7.5 8.5 L12 4 L16.5 8.5 M4.5 15 V17.5 Q4.5 19.5 6.5 19.5 H17.5 Q19.5 19.5 19.5 17.5 V15",
        "check": "M5.5 12.5 L10 17 L18.5 7.5",
        "clock": "M3.5 12 A8.5 8.5 0 1 0 20.5 12 A8.5 8.5 0 1 0 3.5 12 M12 7.5 V12 L15 14",
        "error": "M3.5 12 A8.5 8.5 0 1 0 20.5 12 A8.5 8.5 0 1 0 3.5 12 M12 7.5 V12.5 M12 16.2 V16.3",
        "close": "M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5",
        "eye": "M2.5 12 Q12 2.5 21.5 12 Q12 21.5 2.5 12 Z M9 12 A3 3 0 1 0 15 12 A3 3 0 1 0 9 12",
        "eyeOff": "M2.5 12 Q12 2.5 21.5 12 Q12 21.5 2.5 12 Z M9 12 A3 3 0 1 0 15 12 A3 3 0 1 0 9 12 M4.5 4.5 L19.5 19.5",
        "logout": "M10 4.5 H6.5 Q4.5 4.5 4.5 6.5 V17.5 Q4.5 19.5 6.5 19.5 H10 M15 8 L19 12 L15 16 M19 12 H9.5",
        "openExternal": "M13.5 4.5 H19.5 V10.5 M19.5 4.5 L11.5 12.5 M17.5 14 V17.5 Q17.5 19.5 15.5 19.5 H6.5 Q4.5 19.5 4.5 17.5 V8.5 Q4.5 6.5 6.5 6.5 H10",
        "refresh": "M19.5 12 A7.5 7.5 0 1 1 17.3 6.7 M19.5 3.5 V8 H15",
        "shield": "M12 3.5 L19 6.5 V11.5 Q19 17.5 12 20.5 Q5 17.5 5 11.5 V6.5 Z",
        "cloud": "M7.5 18.5 H17 Q20.5 18.5 20.5 15 Q20.5 11.6 17 11.5 Q16.5 7 12 7 Q8 7 7.2 10.8 Q3.5 11.3 3.5 14.7 Q3.5 18.5 7.5 18.5 Z",
        "bolt": "M13 3 L5.5 13.5 H11.5 L10.5 21 L18.5 10.5 H12.5 Z",
        "help": "M3.5 12 A8.5 8.5 0 1 0 20.5 12 A8.5 8.5 0 1 0 3.5 12 M9.5 9.5 Q9.5 7 12 7 Q14.5 7 14.5 9.3 Q14.5 11 12 12 V13.5 M12 16.7 V16.8"
    })

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        antialiasing: true
        // Multisampled, the GPU's paths get smooth edges; the software renderer paints them
        // antialiased already, and a layer there only repaints it a second frame at every change.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.smooth: true

        ShapePath {
            scale: Qt.size(root.size / 24, root.size / 24)
            strokeColor: root.color
            strokeWidth: root.weight * root.size / 24
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin

            PathSvg { path: root.paths[root.name] || "" }
        }
    }
}
