import QtQuick
import Kolvex.Ui
import Kolvex.Dashboard

// A small tile with the image from its URL: empty while loading, a file glyph when it fails.
Rectangle {
    id: root

    property string imageUrl: ""
    property real size: 30
    // The flat fill the tile sits on; it paints the picture's corners away.
    property color cornerColor: KolTokens.surface

    signal tapped()

    implicitWidth: size
    implicitHeight: size
    radius: KolTokens.radiusSm
    color: KolTokens.surfaceSunken

    Image {
        id: image
        objectName: "thumbnailImage"
        anchors.fill: parent
        source: root.imageUrl
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: root.size * 2
        sourceSize.height: root.size * 2
        smooth: true
        visible: status === Image.Ready
    }

    // Masked rather than clipped: the software scene graph has no layer effects to clip with.
    CornerMask {
        objectName: "thumbnailCorners"
        anchors.fill: parent
        visible: image.visible
        radius: root.radius
        color: root.cornerColor
    }

    DashGlyph {
        objectName: "failedGlyph"
        anchors.centerIn: parent
        visible: image.status === Image.Error || (root.imageUrl.length === 0)
        name: "file"
        size: root.size * 0.6
        color: KolTokens.inkMuted
    }

    // The row is the Tab stop and opens the gateway with O.
    activeFocusOnTab: false
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Open in gateway")
    Accessible.onPressAction: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onEnterPressed: tapped()
    Keys.onSpacePressed: tapped()

    KolFocusRing {
        control: parent
        baseRadius: KolTokens.radiusSm
        gap: 1
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
