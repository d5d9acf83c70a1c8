import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// Shown while the daemon is in error: the headline, what the failure means for the user (the
// port sentence only when the port is what failed), the service's own failure text, "Retry
// connection" (the service's start) and "View logs →" (the daemon's recent output).
Rectangle {
    id: root

    // The service's last exit code, when it has one.
    property int lastExitCode: 0
    property bool hasExitCode: false
    // The daemon's API address, from the service.
    property string address: ""
    // The service's failure text; empty when it gave none.
    property string errorText: ""
    // A failure that says nothing keeps the port sentence, the likeliest cause.
    readonly property bool portTaken: errorText.length === 0 || /address already in use/i.test(errorText)
    // "—" when the service has no exit code, else the code in decimal.
    readonly property string exitCodeText: hasExitCode ? String(lastExitCode) : "—"
    readonly property color bodyColor: "#FF7C2222"

    signal retryRequested()
    signal viewLogsRequested()

    implicitHeight: layout.implicitHeight + 32
    radius: KolTokens.radiusLg
    border.width: 1
    border.color: "#FFF2C9C9"
    gradient: Gradient {
        GradientStop { position: 0; color: "#FFFFF5F5" }
        GradientStop { position: 1; color: KolTokens.dangerBg }
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 36
            implicitHeight: 36
            radius: KolTokens.radiusMd
            color: "white"
            border.width: 1
            border.color: "#FFF2C9C9"
            DashGlyph {
                anchors.centerIn: parent
                name: "power"
                size: 20
                color: KolTokens.danger
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6

            Text {
                objectName: "bannerTitle"
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                Layout.fillWidth: true
                text: qsTr("IPFS daemon couldn't start")
                wrapMode: Text.Wrap
                color: KolTokens.danger
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(15)
                font.weight: Font.Bold
            }

            // Word by word, so the address can sit in its chip and the sentence still wraps.
            Flow {
                id: sentence
                objectName: "bannerSentence"

                readonly property string address: root.address
                // One translatable sentence; its %1 is drawn as the address chip.
                readonly property string template: qsTr("Port %1 is already in use by another process. Pin All is disabled until the daemon is reachable.")
                readonly property string text: template.arg(address)

                Layout.fillWidth: true
                visible: root.portTaken
                spacing: wordMetrics.advanceWidth(" ")
                Accessible.role: Accessible.StaticText
                Accessible.name: text

                FontMetrics {
                    id: wordMetrics
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(13)
                }

                Repeater {
                    model: sentence.template.split(" ")
                    Item {
                        required property string modelData
                        readonly property bool isAddress: modelData.indexOf("%1") >= 0
                        implicitWidth: isAddress ? chip.implicitWidth : word.implicitWidth
                        implicitHeight: chip.implicitHeight
                        width: implicitWidth
                        height: implicitHeight

                        Text {
                            id: word
                            visible: !parent.isAddress
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            text: parent.modelData
                            color: root.bodyColor
                            font: wordMetrics.font
                        }
                        CodeChip {
                            id: chip
                            objectName: parent.isAddress ? "addressChip" : ""
                            visible: parent.isAddress
                            text: sentence.address
                            textColor: root.bodyColor
                            border.color: "#FFF2C9C9"
                        }
                    }
                }
            }

            Text {
                objectName: "bannerDisabledSentence"
                Layout.fillWidth: true
                visible: !root.portTaken
                text: qsTr("Pin All is disabled until the daemon is reachable.")
                wrapMode: Text.Wrap
                color: root.bodyColor
                font: wordMetrics.font
            }

            Text {
                objectName: "bannerErrorText"
                Layout.fillWidth: true
                visible: root.errorText.length > 0
                text: root.errorText
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 6
                elide: Text.ElideRight
                color: root.bodyColor
                font.family: KolTokens.monoFont
                font.pixelSize: KolTokens.px(12)
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: 1
                color: "#FFF2C9C9"
            }

            Row {
                spacing: 28
                DiagItem {
                    objectName: "processDiag"
                    label: qsTr("Process")
                    value: "kubo"
                }
                DiagItem {
                    objectName: "exitCodeDiag"
                    label: qsTr("Exit code")
                    value: root.exitCodeText
                }
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 160
            Layout.maximumWidth: 160
            Layout.minimumWidth: 160
            Layout.alignment: Qt.AlignTop
            spacing: 8

            DangerButton {
                objectName: "retryConnectionButton"
                Layout.fillWidth: true
                glyph: "refresh"
                text: qsTr("Retry connection")
                leftPadding: 6
                rightPadding: 6
                font.pixelSize: KolTokens.px(12)
                onClicked: root.retryRequested()
            }
            KolLink {
                objectName: "viewLogs"
                Layout.alignment: Qt.AlignHCenter
                // The arrow is decoration: the name is the words.
                Accessible.name: qsTr("View logs")
                text: qsTr("View logs →")
                color: root.bodyColor
                font.pixelSize: KolTokens.px(12)
                onClicked: root.viewLogsRequested()
            }
        }
    }
}
