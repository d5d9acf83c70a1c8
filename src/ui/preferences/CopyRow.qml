import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvex.Ui

// A value in the monospaced face, selectable, with a Copy button that puts it on the clipboard.
RowLayout {
    id: row

    property string value: ""
    // What the Copy button copies, for its accessible name: "Copy peer ID".
    property string copyName: qsTr("Copy")
    property alias copyButton: copy

    signal copied()

    spacing: 8

    TextEdit {
        Layout.fillWidth: true
        text: row.value
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        color: KolTokens.ink
        selectionColor: KolTokens.brandTint
        selectedTextColor: KolTokens.ink
        font.family: KolTokens.monoFont
        font.pixelSize: KolTokens.textSmall
        activeFocusOnTab: false
        Accessible.role: Accessible.StaticText
        Accessible.name: row.value
    }

    KolGhostButton {
        id: copy
        objectName: "copyButton"
        text: qsTr("Copy")
        Accessible.name: row.copyName
        minHeight: 30
        onClicked: {
            clipboardHelper.text = row.value
            clipboardHelper.selectAll()
            clipboardHelper.copy()
            clipboardHelper.text = ""
            row.copied()
        }
    }

    // QML has no clipboard of its own: a hidden editor copies its selection.
    TextEdit {
        id: clipboardHelper
        visible: false
        activeFocusOnTab: false
    }
}
