import QtQuick
import QtQuick.Controls

// One row of a KolMenu: padded text in the body style, a tinted hover, and a themed check box
// for checkable rows.
MenuItem {
    id: control

    implicitHeight: 34
    leftPadding: 12
    rightPadding: 12
    spacing: 10
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textBody

    readonly property color textColor: enabled ? KolTokens.ink : KolTokens.inkFaint

    indicator: Rectangle {
        visible: control.checkable
        x: control.leftPadding
        y: (control.height - height) / 2
        width: 16
        height: 16
        radius: 4
        color: control.checked ? KolTokens.brand : KolTokens.surface
        border.color: control.checked ? KolTokens.brand : KolTokens.borderStrong
        opacity: control.enabled ? 1 : 0.5

        KolGlyph {
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: 12
            weight: 2.5
            color: KolTokens.surface
        }
    }

    contentItem: Text {
        leftPadding: control.checkable ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.textColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 200
        radius: KolTokens.radiusSm
        color: control.highlighted && control.enabled ? KolTokens.brandWash : "transparent"
    }
}
