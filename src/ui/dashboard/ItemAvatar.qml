import QtQuick
import Kolvex.Ui
import Kolvex.Dashboard

// An item's picture; the initials box stands in while it loads and when it fails.
Item {
    id: root

    property string imageUrl: ""
    property string initials: ""
    property real size: 34
    // The flat fill the avatar sits on; it paints the picture's corners away.
    property color cornerColor: KolTokens.surface

    readonly property bool imageShown: image.status === Image.Ready

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        objectName: "initialsBox"
        anchors.fill: parent
        radius: KolTokens.radiusMd
        color: KolTokens.brandTint
        visible: !root.imageShown

        Text {
            anchors.centerIn: parent
            text: root.initials
            color: KolTokens.brand
            font.family: KolTokens.textFont
            font.pixelSize: Math.round(root.size * 0.38)
            font.weight: Font.Bold
        }
    }

    Image {
        id: image
        objectName: "avatarImage"
        anchors.fill: parent
        source: root.imageUrl
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: root.size * 2
        sourceSize.height: root.size * 2
        smooth: true
        visible: root.imageShown
    }

    // Masked rather than clipped: the software scene graph has no layer effects to clip with.
    CornerMask {
        objectName: "avatarCorners"
        anchors.fill: parent
        visible: root.imageShown
        radius: KolTokens.radiusMd
        color: root.cornerColor
    }

    Rectangle {
        // a faint rim keeps light pictures apart from the row
        anchors.fill: parent
        visible: root.imageShown
        radius: KolTokens.radiusMd
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.08)
    }
}
