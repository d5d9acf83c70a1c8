import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvex.Ui

// The daemon panel at the foot of the sidebar, drawn from the KuboService's values (the sidebar
// binds them, so every notification of the service redraws it). Its button asks for a start or
// a restart.
Rectangle {
    id: root

    property int status: KuboService.Idle
    property string version: ""
    property string errorText: ""
    property int peerCount: 0
    // "{size} used"; empty while the size is not known.
    property string storageText: ""
    property string address: ""

    signal startRequested()
    signal restartRequested()
    // The peers line was pressed: Preferences › Peers.
    signal peersRequested()

    readonly property string pillLabel: status === KuboService.Starting ? qsTr("STARTING")
                                      : status === KuboService.Ready ? qsTr("READY")
                                      : status === KuboService.Error ? qsTr("ERROR")
                                      : qsTr("IDLE")
    readonly property color pillBackground: status === KuboService.Starting ? KolTokens.warningBg
                                          : status === KuboService.Ready ? KolTokens.successBg
                                          : status === KuboService.Error ? KolTokens.dangerBg
                                          : KolTokens.surfaceSunken
    readonly property color pillForeground: status === KuboService.Starting ? KolTokens.warning
                                          : status === KuboService.Ready ? KolTokens.success
                                          : status === KuboService.Error ? KolTokens.danger
                                          : KolTokens.inkMuted
    readonly property string headline: status === KuboService.Starting ? qsTr("Starting daemon…")
                                     : status === KuboService.Ready ? qsTr("Daemon ready")
                                     : status === KuboService.Error ? qsTr("Daemon unreachable")
                                     : qsTr("Daemon idle")
    readonly property string subLine: status === KuboService.Starting ? qsTr("Spawning Kubo subprocess and binding ports…")
                                    : status === KuboService.Ready ? (version.length > 0 ? qsTr("%1 · Kubo v%2").arg(address).arg(version) : address)
                                    : status === KuboService.Error ? (errorText.length > 0 ? errorText : qsTr("Could not bind to %1").arg(address))
                                    // idle after the daemon stopped answering keeps why
                                    : errorText.length > 0 ? errorText
                                    : qsTr("Click Start to launch the IPFS daemon.")
    readonly property string buttonText: status === KuboService.Starting ? qsTr("Starting…")
                                       : status === KuboService.Ready ? qsTr("Restart")
                                       : status === KuboService.Error ? qsTr("Retry")
                                       : qsTr("Start daemon")
    readonly property bool buttonFilled: status === KuboService.Idle || status === KuboService.Error
    readonly property bool buttonEnabled: status !== KuboService.Starting

    function runAction() {
        if (status === KuboService.Ready)
            restartRequested()
        else if (status === KuboService.Idle || status === KuboService.Error)
            startRequested()
    }

    implicitHeight: column.implicitHeight + 24
    radius: KolTokens.radiusLg
    color: KolTokens.surface
    border.width: 1
    border.color: KolTokens.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            DashGlyph {
                name: "server"
                size: 15
                color: KolTokens.inkSecondary
            }
            Text {
                objectName: "daemonLabel"
                Layout.fillWidth: true
                text: qsTr("IPFS DAEMON")
                wrapMode: Text.Wrap
                color: KolTokens.inkSecondary
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(10)
                font.weight: Font.Bold
                font.letterSpacing: 0.6
            }
            KolDaemonPill {
                objectName: "daemonPill"
                label: root.pillLabel
                background: root.pillBackground
                foreground: root.pillForeground
            }
        }

        Text {
            objectName: "daemonHeadline"
            Layout.fillWidth: true
            Layout.topMargin: 2
            text: root.headline
            wrapMode: Text.Wrap
            color: KolTokens.ink
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.px(14)
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "daemonSubLine"
            Layout.fillWidth: true
            text: root.subLine
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: root.status === KuboService.Error ? KolTokens.danger : KolTokens.inkMuted
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.px(12)
        }

        ColumnLayout {
            objectName: "daemonStats"
            Layout.fillWidth: true
            visible: root.status === KuboService.Ready
            spacing: 6

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 2
                implicitHeight: 1
                color: KolTokens.border
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                DaemonStat {
                    objectName: "peersStat"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("Peers")
                    value: String(root.peerCount)
                }
                DaemonStat {
                    objectName: "inStat"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("In")
                    value: "—"
                }
                DaemonStat {
                    objectName: "outStat"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: qsTr("Out")
                    value: "—"
                }
            }
            // How many nodes this one is connected to (swarm/peers); opens the peers' preferences.
            KolLink {
                objectName: "peersLine"
                Layout.maximumWidth: parent.width
                text: qsTr("%n peers", "", root.peerCount)
                Accessible.description: qsTr("Opens Preferences › Peers")
                font.pixelSize: KolTokens.px(12)
                onClicked: root.peersRequested()
            }
            Text {
                objectName: "storageLine"
                Layout.fillWidth: true
                visible: root.storageText.length > 0
                text: root.storageText
                elide: Text.ElideRight
                color: KolTokens.inkMuted
                font.family: KolTokens.monoFont
                font.pixelSize: KolTokens.px(12)
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.topMargin: 4
            sourceComponent: root.buttonFilled ? filledButton : outlinedButton
        }
    }

    Component {
        id: filledButton
        KolButton {
            objectName: "daemonActionButton"
            text: root.buttonText
            minHeight: 34
            onClicked: root.runAction()
        }
    }

    Component {
        id: outlinedButton
        KolGhostButton {
            objectName: "daemonActionButton"
            text: root.buttonText
            minHeight: 34
            enabled: root.buttonEnabled
            onClicked: root.runAction()
        }
    }
}
