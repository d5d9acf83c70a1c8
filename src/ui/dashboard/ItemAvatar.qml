import QtQuick
import Kolvex.Ui

// An item's picture; the initials box stands in while it loads and when it fails.
Item {
    id: root

    property string imageUrl: ""
    property string initials: ""
    property real size: 34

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

    Rectangle {
        // soft corners over the picture
        anchors.fill: parent
        visible: root.imageShown
        radius: KolTokens.radiusMd
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.08)
    }
}
