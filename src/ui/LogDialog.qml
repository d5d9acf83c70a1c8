import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

// The recent output of the IPFS daemon and the app's own recent log lines, newest last,
// selectable, with "Copy" for both at once: what a user pastes into a support request.
// daemonLog and appLog are LogBook objects (text, lineCount, changed()).
Popup {
    id: dialog

    property var daemonLog: null
    property var appLog: null

    readonly property string daemonText: daemonLog ? daemonLog.text : ""
    readonly property string appText: appLog ? appLog.text : ""
    // What "Copy" puts on the clipboard.
    readonly property string reportText: qsTr("IPFS daemon") + "\n" + (daemonText.length > 0 ? daemonText : qsTr("(no output)"))
                                         + "\n\nKolvex IPFS\n" + (appText.length > 0 ? appText : "(no lines)") + "\n"

    function copyAll() {
        clipboardHelper.text = reportText
        clipboardHelper.selectAll()
        clipboardHelper.copy()
        clipboardHelper.text = ""
        copiedNote.visible = true
        copiedTimer.restart()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(760, (parent ? parent.width : 800) - 48)
    height: Math.min(620, (parent ? parent.height : 700) * 0.85)
    modal: true
    dim: true
    padding: 0
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: Rectangle {
        color: KolTokens.surface
        radius: KolTokens.radiusXl
        border.width: 1
        border.color: KolTokens.border
    }

    T.Overlay.modal: Rectangle { color: Qt.rgba(0.1, 0.055, 0.23, 0.35) }

    component LogPane: ColumnLayout {
        id: pane
        property string title: ""
        property string text: ""
        property string emptyText: ""
        spacing: 6

        Text {
            text: pane.title
            color: KolTokens.inkSecondary
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textSmall
            font.weight: Font.DemiBold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 0.6
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: KolTokens.radiusMd
            color: KolTokens.surfaceMuted
            border.width: 1
            border.color: KolTokens.border

            ScrollView {
                id: scroll
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                ScrollBar.vertical: KolScrollBar {
                    parent: scroll
                    x: scroll.width - width
                    y: scroll.topPadding
                    height: scroll.availableHeight
                }

                TextArea {
                    objectName: pane.objectName + "Text"
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    text: pane.text.length > 0 ? pane.text : pane.emptyText
                    color: pane.text.length > 0 ? KolTokens.ink : KolTokens.inkMuted
                    font.family: KolTokens.monoFont
                    font.pixelSize: KolTokens.textSmall
                    padding: 10
                    background: null
                    // Newest last, and in view.
                    onTextChanged: cursorPosition = length
                }
            }
        }
    }

    // Qt 6.4 reads Accessible on items only: the dialog's role and title sit on its content.
    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("Logs")

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 14
            Layout.topMargin: 16

            Text {
                Layout.fillWidth: true
                text: qsTr("Logs")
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

        LogPane {
            objectName: "daemonLog"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 3
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            title: qsTr("IPFS daemon")
            text: dialog.daemonText
            emptyText: qsTr("No output from the daemon in this run.")
        }

        LogPane {
            objectName: "appLog"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 2
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            title: qsTr("Kolvex IPFS")
            text: dialog.appText
            emptyText: qsTr("No log lines yet.")
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            spacing: 12

            Text {
                Layout.fillWidth: true
                text: qsTr("The most recent lines of this run, newest last. Sign-in tokens are never logged.")
                wrapMode: Text.Wrap
                color: KolTokens.inkMuted
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textSmall
            }
            Text {
                id: copiedNote
                objectName: "copiedNote"
                visible: false
                text: qsTr("Copied")
                color: KolTokens.success
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textSmall
                font.weight: Font.DemiBold
            }
            KolButton {
                objectName: "copyLogsButton"
                text: qsTr("Copy")
                onClicked: dialog.copyAll()
            }
        }
    }

    Timer {
        id: copiedTimer
        interval: 1500
        onTriggered: copiedNote.visible = false
    }

    TextEdit {
        id: clipboardHelper
        visible: false
    }
}
