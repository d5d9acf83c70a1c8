import QtQuick
import QtQuick.Controls.Basic

// The filled (primary) button: brand fill, white label, an optional leading glyph. While `busy`
// it shows a small spinner in place of its content. Enter activates it as Space does.
Button {
    id: control

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: busy ? qsTr("Busy") : ""
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }
    Keys.onEnterPressed: (event) => { if (enabled) clicked(); event.accepted = enabled }

    property string glyph: ""
    property bool busy: false
    property real minHeight: 40

    implicitHeight: Math.max(minHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    font.family: KolTokens.textFont
    font.pixelSize: KolTokens.textBody
    font.weight: Font.DemiBold

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: Math.max(content.implicitHeight, 18)

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            visible: !control.busy

            KolGlyph {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.glyph.length > 0
                name: control.glyph
                size: 16
                color: "white"
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: "white"
            }
        }

        KolSpinner {
            objectName: "busySpinner"
            anchors.centerIn: parent
            visible: control.busy
            size: 18
            color: "white"
        }
    }

    background: Rectangle {
        implicitWidth: 120
        radius: KolTokens.radiusMd
        color: control.down ? KolTokens.brandDeep : control.hovered ? KolTokens.brandDark : KolTokens.brand
        opacity: control.enabled || control.busy ? 1 : 0.45

        KolFocusRing {
            control: control
            baseRadius: parent.radius
        }
    }
}
