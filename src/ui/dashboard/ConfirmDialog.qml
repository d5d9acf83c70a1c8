import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Kolvex.Ui

// A question with two answers. `answered(yes)` comes exactly once per opening; closing the dialog
// any other way (Escape, a click outside) answers no.
Popup {
    id: dialog

    property int requestId: -1
    property string title: ""
    property string text: ""
    property string cancelLabel: qsTr("Cancel")
    property string okLabel: qsTr("OK")
    property bool _answered: false

    signal answered(int requestId, bool yes)

    function ask(id, titleText, bodyText, cancelText, okText) {
        if (opened && !_answered)
            answered(requestId, false)  // a newer question replaces an open one
        requestId = id
        title = titleText
        text = bodyText
        cancelLabel = cancelText
        okLabel = okText
        _answered = false
        open()
    }
    function answer(yes) {
        if (_answered)
            return
        _answered = true
        answered(requestId, yes)
        close()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 40)
    modal: true
    dim: true
    padding: 22
    // Takes the keyboard while open, so Escape reaches it whatever had focus before.
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    onClosed: answer(false)

    T.Overlay.modal: Rectangle { color: Qt.rgba(0.1, 0.055, 0.23, 0.35) }

    background: Rectangle {
        color: KolTokens.surface
        radius: KolTokens.radiusXl
        border.width: 1
        border.color: KolTokens.border
    }

    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title
        Accessible.description: dialog.text

        Text {
            objectName: "confirmTitle"
            Layout.fillWidth: true
            text: dialog.title
            wrapMode: Text.Wrap
            color: KolTokens.ink
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textTitle
            font.weight: Font.Bold
        }
        Text {
            objectName: "confirmText"
            Layout.fillWidth: true
            text: dialog.text
            wrapMode: Text.Wrap
            color: KolTokens.inkSecondary
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textBody
            lineHeight: 1.3
        }
        RowLayout {
            Layout.topMargin: 6
            Layout.alignment: Qt.AlignRight
            spacing: 10
            KolGhostButton {
                objectName: "confirmCancel"
                text: dialog.cancelLabel
                minHeight: 38
                onClicked: dialog.answer(false)
            }
            KolButton {
                objectName: "confirmOk"
                // The default answer: focus lands here when the dialog opens, so Enter takes it
                // and Escape cancels; focus goes back where it was when the dialog closes.
                focus: true
                text: dialog.okLabel
                minHeight: 38
                onClicked: dialog.answer(true)
            }
        }
    }
}
