import QtQuick

// A fully rounded progress bar. A complete bar takes the done colour by itself; any bar short of
// complete takes the fill colour, whatever its fraction.
Item {
    id: root

    property real value: 0
    property real thickness: 6
    property color trackColor: KolTokens.surfaceSunken
    property color doneColor: KolTokens.success
    property color fillColor: KolTokens.info

    readonly property real clampedValue: isNaN(value) ? 0 : Math.max(0, Math.min(1, value))
    readonly property color barColor: clampedValue >= 1 ? doneColor : fillColor

    Accessible.role: Accessible.ProgressBar
    Accessible.name: qsTr("Progress")
    Accessible.description: qsTr("%1 %").arg(Math.round(clampedValue * 100))

    implicitWidth: 120
    implicitHeight: thickness

    Rectangle {
        objectName: "track"
        anchors.fill: parent
        radius: height / 2
        color: root.trackColor
    }

    Rectangle {
        objectName: "fill"
        width: root.width * root.clampedValue
        height: root.height
        radius: height / 2
        color: root.barColor
        visible: width > 0
    }
}
