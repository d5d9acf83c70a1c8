import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvex.Ui

// One image asset: status, thumbnail, file name, CID control, gateway link, status label and
// the pin / unpin control. `copied` lives as long as the row is shown.
CardSlice {
    id: root

    property string fileName: ""
    property string imageUrl: ""
    property string cid: ""
    property string truncatedCid: ""
    property string gatewayUrl: ""
    property string pinStatus: "pending"
    property string statusKind: "queued"
    property string statusLabel: ""
    property color statusColor: KolTokens.inkMuted
    property bool inFlight: false
    property bool hasUnpinAction: false
    // Where a pinned asset's bytes came from; shown as the status label's tooltip.
    property string sourceText: ""
    property bool copied: false

    signal copyRequested(string cid)
    signal openGateway(string url)
    signal errorTapped()
    signal pinTapped()
    signal unpinTapped()

    Accessible.role: Accessible.TreeItem
    Accessible.name: qsTr("Asset %1, %2").arg(fileName).arg(statusLabel)
    // One Tab stop for the row (arrows move between rows); its actions are keys.
    Accessible.description: (sourceText.length > 0 ? sourceText + " " : "")
                            + qsTr("Keys: Delete unpins, P pins, Ctrl+C copies the CID, O opens it in the gateway, Enter shows a failed pin's error.")
    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) && pinStatus === "error")
            errorTapped()
        else if (event.key === Qt.Key_Delete && hasUnpinAction)
            unpinTapped()
        else if (event.key === Qt.Key_P && !hasUnpinAction && !inFlight)
            pinTapped()
        else if (event.matches(StandardKey.Copy) && cid.length > 0)
            copyCid()
        else if (event.key === Qt.Key_O && cid.length > 0 && pinStatus === "pinned")
            openGateway(gatewayUrl)
        else
            return
        event.accepted = true
    }

    function copyCid() {
        root.copyRequested(root.cid)
        root.copied = true
        copiedTimer.restart()
    }

    implicitHeight: 42

    Timer {
        id: copiedTimer
        interval: 1400
        onTriggered: root.copied = false
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 46
        anchors.rightMargin: 10
        anchors.topMargin: 1
        anchors.bottomMargin: 1
        radius: KolTokens.radiusSm
        color: KolTokens.brandWash

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 4
            spacing: 7

            KolStatusIcon {
                objectName: "assetStatusIcon"
                kind: root.statusKind
                size: 16
            }
            AssetThumbnail {
                objectName: "assetThumbnail"
                imageUrl: root.imageUrl
                size: 26
                cornerColor: KolTokens.brandWash
                onTapped: if (root.gatewayUrl.length > 0) root.openGateway(root.gatewayUrl)
            }
            Text {
                objectName: "assetFileName"
                Layout.fillWidth: true
                Layout.minimumWidth: 24
                text: root.fileName
                elide: Text.ElideRight
                maximumLineCount: 1
                color: KolTokens.ink
                font.family: KolTokens.monoFont
                font.pixelSize: KolTokens.px(12)
            }

            AbstractButton {
                id: cidControl
                objectName: "cidControl"
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Copy CID")
                focusPolicy: Qt.NoFocus
                visible: root.cid.length > 0
                implicitWidth: cidRow.implicitWidth + 8
                implicitHeight: 24
                hoverEnabled: true
                onClicked: root.copyCid()

                contentItem: Item {
                    Row {
                        id: cidRow
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            objectName: "cidText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.copied ? qsTr("copied!") : root.truncatedCid
                            color: root.copied ? KolTokens.success : KolTokens.inkMuted
                            font.family: KolTokens.monoFont
                            font.pixelSize: KolTokens.px(11)
                        }
                        DashGlyph {
                            objectName: "cidGlyph"
                            anchors.verticalCenter: parent.verticalCenter
                            name: root.copied ? "check" : "copy"
                            size: 13
                            color: root.copied ? KolTokens.success : KolTokens.inkMuted
                        }
                    }
                }
                background: Rectangle {
                    radius: KolTokens.radiusSm
                    color: cidControl.hovered ? KolTokens.surfaceMuted : "transparent"
                    KolFocusRing { control: cidControl; baseRadius: parent.radius; gap: 0 }
                }
            }

            AbstractButton {
                id: gatewayButton
                objectName: "gatewayButton"
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Open in gateway")
                focusPolicy: Qt.NoFocus
                visible: root.cid.length > 0 && root.pinStatus === "pinned"
                implicitWidth: 22
                implicitHeight: 22
                hoverEnabled: true
                onClicked: root.openGateway(root.gatewayUrl)
                contentItem: Item {
                    DashGlyph {
                        anchors.centerIn: parent
                        name: "openExternal"
                        size: 14
                        color: KolTokens.inkMuted
                    }
                }
                background: Rectangle {
                    radius: KolTokens.radiusSm
                    color: gatewayButton.hovered ? KolTokens.surfaceMuted : "transparent"
                    KolFocusRing { control: gatewayButton; baseRadius: parent.radius; gap: 0 }
                }
            }

            // A failed pin's label opens its error: a link, reached with Tab, Enter or Space.
            KolLink {
                id: statusLink
                objectName: "assetStatusLabel"
                active: root.pinStatus === "error"
                tabStop: false
                Accessible.name: active ? qsTr("%1: show the error").arg(root.statusLabel) : root.statusLabel
                Layout.preferredWidth: Math.max(implicitWidth, 50)
                horizontalAlignment: Text.AlignRight
                text: root.statusLabel
                color: root.statusColor
                font.pixelSize: KolTokens.px(12)
                font.underline: active
                onClicked: if (active) root.errorTapped()

                // Where a pinned asset's bytes came from, on hover and while the row has focus.
                HoverHandler { id: statusHover }
                KolToolTip {
                    text: root.sourceText
                    shown: statusHover.hovered || root.activeFocus
                }
            }

            Item {
                implicitWidth: 28
                implicitHeight: 28
                UnpinIconButton {
                    objectName: "assetUnpin"
                    anchors.fill: parent
                    visible: root.hasUnpinAction
                    onClicked: root.unpinTapped()
                }
                PinIconButton {
                    objectName: "assetPin"
                    anchors.fill: parent
                    visible: !root.hasUnpinAction
                    busy: root.inFlight
                    onClicked: root.pinTapped()
                }
            }
        }
    }

    KolFocusRing {
        control: parent
        baseRadius: 0
        gap: -2
    }
}
