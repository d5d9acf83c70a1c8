import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// The help dialog: fixed width, at most 80 % of the window's height; the text scrolls while the
// header and "Got it" stay in view. A click outside closes it.
Popup {
    id: dialog

    readonly property string helpText: [
        qsTr("Kolvex IPFS is a desktop app that lets you pin the images from your Kolvex digital collectible collection to your own IPFS node, so your assets are stored and served directly from your computer rather than depending solely on Kolvex servers. "),
        qsTr("After signing in, the app loads your Kolvex collection, organized by fandom, and works with a local Kubo IPFS daemon to download and pin all the images for all your Kolvex collectibles."),
        qsTr("You can pin your entire collection at once with Pin All, or drill into individual sets and items to pin selectively. Pin All can take several minutes."),
        qsTr("Each Kolvex collectible has multiple images (typically 2-5) for the front, back, and other bits. These image assets are shared across all copies of an item. For example, print #1, #50, #100 of the same item all point to the same image files. Therefore, together with other collectors running this application, you are helping to create a decentralized storage network for the entire Kolvex community!"),
        qsTr("NOTE: When your application is running, your computer is acting as an IPFS node that other people who are running this application may connect to and download images from.")
    ].join("\n\n")

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 560
    height: Math.min(implicitHeight, (parent ? parent.height : 600) * 0.8)
    modal: true
    dim: true
    padding: 0
    // Takes the keyboard while open, so Escape reaches it whatever had focus before.
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: Rectangle {
        color: KolTokens.surface
        radius: KolTokens.radiusXl
        border.width: 1
        border.color: KolTokens.border
    }

    T.Overlay.modal: Rectangle { color: Qt.rgba(0.1, 0.055, 0.23, 0.35) }

    // Qt 6.4 reads Accessible on items only: the dialog's role and title sit on its content.
    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("Help")

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 14
            Layout.topMargin: 16
            Layout.bottomMargin: 8

            Text {
                Layout.fillWidth: true
                text: qsTr("Help")
                color: KolTokens.ink
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textTitle
                font.weight: Font.Bold
            }

            AbstractButton {
                id: closeButton
                objectName: "closeButton"
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Close")
                focusPolicy: Qt.StrongFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                implicitWidth: 32
                implicitHeight: 32
                hoverEnabled: true
                onClicked: dialog.close()

                contentItem: Item {
                    KolGlyph {
                        anchors.centerIn: parent
                        name: "close"
                        size: 18
                        color: KolTokens.inkSecondary
                    }
                }
                background: Rectangle {
                    radius: KolTokens.radiusSm
                    color: closeButton.hovered ? KolTokens.surfaceMuted : "transparent"
                    KolFocusRing { control: closeButton; baseRadius: parent.radius; gap: 1 }
                }
            }
        }

        ScrollView {
            id: scroll
            objectName: "helpScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 40
            Layout.preferredHeight: helpBody.implicitHeight
            contentWidth: availableWidth
            clip: true
            ScrollBar.vertical: KolScrollBar {
                parent: scroll
                x: scroll.width - width
                y: scroll.topPadding
                height: scroll.availableHeight
            }

            Text {
                id: helpBody
                objectName: "helpBody"
                x: 24
                width: scroll.availableWidth - 48
                text: dialog.helpText
                wrapMode: Text.Wrap
                color: KolTokens.inkSecondary
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textBody
                lineHeight: 1.35
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.leftMargin: 24
            Layout.rightMargin: 24

            Item { Layout.fillWidth: true }

            KolButton {
                objectName: "gotItButton"
                text: qsTr("Got it")
                onClicked: dialog.close()
            }
        }
    }
}
