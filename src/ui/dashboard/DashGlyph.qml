import QtQuick
import QtQuick.Shapes
import Kolvex.Ui

// The dashboard's line glyphs, drawn like the Kolvex.Ui ones: a 24-unit grid with rounded
// strokes, scaled to `size`.
Item {
    id: root

    property string name: ""
    property color color: KolTokens.ink
    property real size: 20
    property real weight: 2

    readonly property var paths: ({
        "layers": "M12 3.5 L20.5 8 L12 12.5 L3.5 8 Z M3.5 12 L12 16.5 L20.5 12 M3.5 16 L12 20.5 L20.5 16",
        "server": "M6.5 4 H17.5 Q19.5 4 19.5 6 V8.5 Q19.5 10.5 17.5 10.5 H6.5 Q4.5 10.5 4.5 8.5 V6 Q4.5 4 6.5 4 Z M6.5 13.5 H17.5 Q19.5 13.5 19.5 15.5 V18 Q19.5 20 17.5 20 H6.5 Q4.5 20 4.5 18 V15.5 Q4.5 13.5 6.5 13.5 Z M8 7.25 V7.3 M8 16.75 V16.8",
        "power": "M12 3.5 V11.5 M7.2 6.8 A7.5 7.5 0 1 0 16.8 6.8",
        "copy": "M10.5 8.5 H17.5 Q19.5 8.5 19.5 10.5 V17.5 Q19.5 19.5 17.5 19.5 H10.5 Q8.5 19.5 8.5 17.5 V10.5 Q8.5 8.5 10.5 8.5 Z M15.5 8.5 V6.5 Q15.5 4.5 13.5 4.5 H6.5 Q4.5 4.5 4.5 6.5 V13.5 Q4.5 15.5 6.5 15.5 H8.5",
        "chevronRight": "M9.5 6 L15.5 12 L9.5 18",
        "file": "M7 3.5 H13.5 L18.5 8.5 V19 Q18.5 20.5 17 20.5 H7 Q5.5 20.5 5.5 19 V5 Q5.5 3.5 7 3.5 Z M13.5 3.5 V8.5 H18.5",
        "checkCircle": "M3.5 12 A8.5 8.5 0 1 0 20.5 12 A8.5 8.5 0 1 0 3.5 12 M8.2 12.3 L10.8 14.9 L15.8 9.4",
        "check": "M5.5 12.5 L10 17 L18.5 7.5",
        "close": "M6.5 6.5 L17.5 17.5 M17.5 6.5 L6.5 17.5",
        "download": "M12 4 V14.5 M7.5 10 L12 14.5 L16.5 10 M4.5 15 V17.5 Q4.5 19.5 6.5 19.5 H17.5 Q19.5 19.5 19.5 17.5 V15",
        "refresh": "M19.5 12 A7.5 7.5 0 1 1 17.3 6.7 M19.5 3.5 V8 H15",
        "logout": "M10 4.5 H6.5 Q4.5 4.5 4.5 6.5 V17.5 Q4.5 19.5 6.5 19.5 H10 M15 8 L19 12 L15 16 M19 12 H9.5",
        "openExternal": "M13.5 4.5 H19.5 V10.5 M19.5 4.5 L11.5 12.5 M17.5 14 V17.5 Q17.5 19.5 15.5 19.5 H6.5 Q4.5 19.5 4.5 17.5 V8.5 Q4.5 6.5 6.5 6.5 H10",
        "error": "M3.5 12 A8.5 8.5 0 1 0 20.5 12 A8.5 8.5 0 1 0 3.5 12 M12 7.5 V12.5 M12 16.2 V16.3",
        "search": "M4.5 10.5 A6 6 0 1 0 16.5 10.5 A6 6 0 1 0 4.5 10.5 M15 15 L19.5 19.5"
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
