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
    Accessible.description: sourceText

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
                focusPolicy: Qt.StrongFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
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
                            text: root.copied ? "copied!" : root.truncatedCid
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
                }
            }

            AbstractButton {
                id: gatewayButton
                objectName: "gatewayButton"
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Open in gateway")
                focusPolicy: Qt.StrongFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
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
                }
            }

            Text {
                objectName: "assetStatusLabel"
                Layout.preferredWidth: Math.max(implicitWidth, 50)
                horizontalAlignment: Text.AlignRight
                text: root.statusLabel
                color: root.statusColor
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(12)
                font.weight: Font.Medium
                font.underline: root.pinStatus === "error"

                MouseArea {
                    id: statusArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: root.pinStatus === "error" ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: if (root.pinStatus === "error") root.errorTapped()
                }

                KolToolTip {
                    text: root.sourceText
                    shown: statusArea.containsMouse || root.activeFocus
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
