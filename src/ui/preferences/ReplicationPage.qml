import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvex.Ui

// Preferences → Replication: the remote pinning services the collection is copied to. Each
// service shows its state, its progress and its actions; the form below adds one (a pinning
// service with its access token, or an IPFS Cluster with its user and password). Everything it
// shows and does comes from the controller.
ColumnLayout {
    id: root

    required property ReplicationController controller

    spacing: 16

    Text {
        Layout.fillWidth: true
        text: qsTr("Replication")
        font.family: KolTokens.textFont
        font.pixelSize: KolTokens.textTitle
        font.weight: Font.DemiBold
        color: KolTokens.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Text {
        Layout.fillWidth: true
        text: qsTr("Keep copies of your collection beyond this computer: on a remote pinning service or on an IPFS Cluster you share with other collectors.")
        wrapMode: Text.WordWrap
        font.family: KolTokens.textFont
        font.pixelSize: KolTokens.textBody
        color: KolTokens.inkSecondary
    }

    Rectangle {
        objectName: "tokenBanner"
        Layout.fillWidth: true
        visible: root.controller.bannerText.length > 0
        implicitHeight: bannerText.implicitHeight + 20
        radius: KolTokens.radiusMd
        color: KolTokens.dangerBg
        border.color: KolTokens.danger
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.controller.bannerText

        Text {
            id: bannerText
            anchors.fill: parent
            anchors.margins: 10
            text: root.controller.bannerText
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textBody
            color: KolTokens.ink
        }
    }

    Repeater {
        objectName: "services"
        model: root.controller.services

        delegate: KolCard {
            id: card

            required property string serviceId
            required property string name
            required property string endpoint
            required property string kind
            required property string stateText
            required property int pinned
            required property int total
            required property int failed
            required property bool paused
            required property bool replicate
            required property string connectionText

            Layout.fillWidth: true
            implicitHeight: column.implicitHeight + 32
            Accessible.role: Accessible.Grouping
            Accessible.name: card.name

            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: card.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: KolTokens.textFont
                        font.pixelSize: KolTokens.textLarge
                        font.weight: Font.DemiBold
                        color: KolTokens.ink
                    }
                    KolPill {
                        label: card.kind === "cluster" ? qsTr("Cluster") : qsTr("Pinning service")
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: card.endpoint
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.family: KolTokens.monoFont
                    font.pixelSize: KolTokens.textSmall
                    color: KolTokens.inkMuted
                }
                Text {
                    objectName: "stateText"
                    Layout.fillWidth: true
                    text: card.stateText
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.textBody
                    color: KolTokens.inkSecondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                KolProgressBar {
                    Layout.fillWidth: true
                    visible: card.replicate
                    value: card.total > 0 ? card.pinned / card.total : 0
                    Accessible.name: qsTr("Copies on %1").arg(card.name)
                }
                Text {
                    Layout.fillWidth: true
                    visible: card.replicate
                    text: card.failed > 0
                          ? qsTr("%1 of %2 pinned · %n failed", "", card.failed).arg(card.pinned).arg(card.total)
                          : qsTr("%1 of %2 pinned").arg(card.pinned).arg(card.total)
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.textSmall
                    color: card.failed > 0 ? KolTokens.danger : KolTokens.inkMuted
                }
                Switch {
                    id: replicateSwitch
                    objectName: "replicateSwitch"
                    text: qsTr("Replicate my collection")
                    checked: card.replicate
                    focusPolicy: Qt.StrongFocus
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.textBody
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: qsTr("Replicate my collection to %1").arg(card.name)
                    Accessible.checked: checked
                    onToggled: root.controller.setReplicate(card.serviceId, checked)
                    KolFocusRing { control: replicateSwitch; baseRadius: KolTokens.radiusSm }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    KolGhostButton {
                        objectName: "testButton"
                        text: qsTr("Test connection")
                        Accessible.name: qsTr("Test the connection to %1").arg(card.name)
                        onClicked: root.controller.testConnection(card.serviceId)
                    }
                    KolGhostButton {
                        objectName: "pauseButton"
                        text: card.paused ? qsTr("Resume") : qsTr("Pause")
                        Accessible.name: card.paused ? qsTr("Resume %1").arg(card.name) : qsTr("Pause %1").arg(card.name)
                        onClicked: root.controller.setPaused(card.serviceId, !card.paused)
                    }
                    KolGhostButton {
                        objectName: "retryButton"
                        visible: card.failed > 0
                        text: qsTr("Retry failed")
                        Accessible.name: qsTr("Retry the failed copies on %1").arg(card.name)
                        onClicked: root.controller.retryFailed(card.serviceId)
                    }
                    KolGhostButton {
                        objectName: "removeButton"
                        text: qsTr("Remove")
                        Accessible.name: qsTr("Remove %1").arg(card.name)
                        onClicked: root.controller.removeService(card.serviceId)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: card.kind !== "cluster"
                    spacing: 8
                    KolTextField {
                        id: newToken
                        objectName: "newTokenField"
                        Layout.fillWidth: true
                        label: qsTr("New access token for %1").arg(card.name)
                        placeholderText: qsTr("New access token")
                        echoMode: TextInput.Password
                    }
                    KolGhostButton {
                        objectName: "updateTokenButton"
                        text: qsTr("Update token")
                        enabled: newToken.text.length > 0
                        Accessible.name: qsTr("Update the access token of %1").arg(card.name)
                        onClicked: {
                            root.controller.updateToken(card.serviceId, newToken.text)
                            newToken.clear()
                        }
                    }
                }
                Text {
                    objectName: "connectionText"
                    Layout.fillWidth: true
                    visible: card.connectionText.length > 0
                    text: card.connectionText
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.textSmall
                    color: KolTokens.inkSecondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    KolCard {
        id: addCard
        objectName: "addService"

        property bool cluster: clusterKind.checked

        Layout.fillWidth: true
        implicitHeight: form.implicitHeight + 32
        Accessible.role: Accessible.Grouping
        Accessible.name: qsTr("Add a service")

        ColumnLayout {
            id: form
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10

            Text {
                text: qsTr("Add a service")
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textLarge
                font.weight: Font.DemiBold
                color: KolTokens.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            RowLayout {
                spacing: 16
                RadioButton {
                    id: serviceKind
                    objectName: "serviceKind"
                    checked: true
                    text: qsTr("Pinning service")
                    focusPolicy: Qt.StrongFocus
                    font.family: KolTokens.textFont
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: text
                    KolFocusRing { control: serviceKind; baseRadius: KolTokens.radiusSm }
                }
                RadioButton {
                    id: clusterKind
                    objectName: "clusterKind"
                    text: qsTr("Cluster")
                    focusPolicy: Qt.StrongFocus
                    font.family: KolTokens.textFont
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: qsTr("IPFS Cluster")
                    KolFocusRing { control: clusterKind; baseRadius: KolTokens.radiusSm }
                }
            }
            KolTextField {
                id: nameField
                objectName: "nameField"
                Layout.fillWidth: true
                label: qsTr("Name")
                placeholderText: qsTr("Name, such as My pinning service")
            }
            KolTextField {
                id: endpointField
                objectName: "endpointField"
                Layout.fillWidth: true
                label: qsTr("Endpoint")
                placeholderText: qsTr("https://pinning.example/api/v1")
                inputMethodHints: Qt.ImhUrlCharactersOnly
                error: text.length > 0 && root.controller.endpointError(text).length > 0
            }
            Text {
                objectName: "endpointError"
                Layout.fillWidth: true
                visible: endpointField.error
                text: endpointField.error ? root.controller.endpointError(endpointField.text) : ""
                wrapMode: Text.WordWrap
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textSmall
                color: KolTokens.danger
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            KolTextField {
                id: tokenField
                objectName: "tokenField"
                Layout.fillWidth: true
                visible: !addCard.cluster
                label: qsTr("Access token")
                placeholderText: qsTr("Access token")
                echoMode: TextInput.Password
            }
            KolTextField {
                id: userField
                objectName: "userField"
                Layout.fillWidth: true
                visible: addCard.cluster
                label: qsTr("Cluster user")
                placeholderText: qsTr("Cluster user")
            }
            KolTextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                visible: addCard.cluster
                label: qsTr("Cluster password")
                placeholderText: qsTr("Cluster password")
                echoMode: TextInput.Password
            }
            Text {
                objectName: "addError"
                Layout.fillWidth: true
                visible: root.controller.addError.length > 0
                text: root.controller.addError
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textSmall
                color: KolTokens.danger
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            KolButton {
                id: addButton
                objectName: "addButton"
                text: qsTr("Add service")
                busy: root.controller.busy
                enabled: !root.controller.busy
                onClicked: root.controller.addService(nameField.text, endpointField.text,
                                                      addCard.cluster ? "cluster" : "service",
                                                      tokenField.text, userField.text, passwordField.text)
            }
        }

        Connections {
            target: root.controller
            function onServiceAdded() {
                nameField.clear()
                endpointField.clear()
                tokenField.clear()
                userField.clear()
                passwordField.clear()
            }
        }
    }
}
