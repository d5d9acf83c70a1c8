import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Kolvex.Ui

// Why a pin failed: the recorded message as selectable monospaced text, and "Dismiss".
// A click outside closes it too.
Popup {
    id: dialog

    property string message: ""

    function show(text) {
        message = text && text.length > 0 ? text : qsTr("No error details recorded.")
        open()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 40)
    modal: true
    dim: true
    padding: 22
    // Takes the keyboard while open, so Escape reaches it whatever had focus before.
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    T.Overlay.modal: Rectangle { color: Qt.rgba(0.1, 0.055, 0.23, 0.35) }

    background: Rectangle {
        color: KolTokens.surface
        radius: KolTokens.radiusXl
        border.width: 1
        border.color: KolTokens.border
    }

    // Qt 6.4 reads Accessible on items only: the dialog's role and title sit on its content.
    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("Pin error")
        Accessible.description: dialog.message

        Text {
            objectName: "pinErrorTitle"
            text: qsTr("Pin error")
            color: KolTokens.danger
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textTitle
            font.weight: Font.Bold
        }

        TextEdit {
            objectName: "pinErrorMessage"
            Layout.fillWidth: true
            Layout.maximumHeight: 240
            text: dialog.message
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: KolTokens.inkSecondary
            selectionColor: KolTokens.brandTint
            selectedTextColor: KolTokens.ink
            font.family: KolTokens.monoFont
            font.pixelSize: KolTokens.px(12)
            clip: true
        }

        KolButton {
            objectName: "dismissButton"
            // Focus lands here when the dialog opens: Enter dismisses it.
            focus: true
            Layout.alignment: Qt.AlignRight
            text: qsTr("Dismiss")
            onClicked: dialog.close()
        }
    }
}
