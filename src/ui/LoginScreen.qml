import QtQuick
import Kolvex.Ui
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The sign-in screen: the form on the left, the hero card on the right (widths 105 : 100).
// All sign-in logic lives in `controller` (a LoginController); the screen only draws it.
Rectangle {
    id: root

    required property LoginController controller
    property string appVersion: KolvexConfig.appVersion
    property string privacyUrl: KolvexConfig.privacyUrl

    readonly property bool busy: controller.busy
    readonly property string message: controller.message
    readonly property bool obscurePassword: controller.obscurePassword
    // Tighter vertical rhythm on low windows so the form and footer fit down to 560.
    readonly property bool compact: height < 700
    readonly property string platformName: {
        switch (Qt.platform.os) {
        case "osx":
        case "macos": return "macOS"
        case "windows": return "Windows"
        case "linux": return "Linux"
        default: return Qt.platform.os
        }
    }

    function submit() {
        controller.submit(emailField.text, passwordField.text)
    }

    function signInWithGoogle() {
        controller.signInWithGoogle()
    }

    color: KolTokens.canvas

    Item {
        id: formPane
        objectName: "formPane"
        width: Math.round(root.width * 105 / 205)
        height: root.height

        ColumnLayout {
            id: form
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.topMargin: root.compact ? 20 : 36
            anchors.bottomMargin: root.compact ? 12 : 24
            width: Math.min(360, formPane.width - 64)
            spacing: 0

            KolBrandRow {}

            Item { Layout.fillHeight: true; Layout.minimumHeight: root.compact ? 8 : 16 }

            Text {
                objectName: "welcomeTitle"
                Layout.fillWidth: true
                text: qsTr("Welcome back.")
                color: KolTokens.ink
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textDisplay
                font.weight: Font.Bold
            }

            Text {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: qsTr("Sign in to pin your collection to your local IPFS node.")
                color: KolTokens.inkSecondary
                wrapMode: Text.Wrap
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(15)
            }

            Text {
                Layout.topMargin: root.compact ? 18 : 28
                text: qsTr("EMAIL")
                color: KolTokens.inkSecondary
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(11)
                font.weight: Font.DemiBold
                font.letterSpacing: 0.8
            }

            KolTextField {
                id: emailField
                objectName: "emailField"
                Layout.fillWidth: true
                Layout.topMargin: 6
                placeholderText: qsTr("collector@example.com")
                label: qsTr("Email")
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                onAccepted: root.submit()
            }

            Text {
                Layout.topMargin: root.compact ? 10 : 16
                text: qsTr("PASSWORD")
                color: KolTokens.inkSecondary
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.px(11)
                font.weight: Font.DemiBold
                font.letterSpacing: 0.8
            }

            // The eye sits over the field's right end as its sibling, after it in the Tab order
            // (as the field's child, Qt 6.4 moved focus into it without telling its bindings).
            Item {
                Layout.fillWidth: true
                Layout.topMargin: 6
                implicitHeight: passwordField.implicitHeight

                KolTextField {
                    id: passwordField
                    objectName: "passwordField"
                    anchors.fill: parent
                    rightPadding: 44
                    placeholderText: "••••••••"
                    label: qsTr("Password")
                    echoMode: root.obscurePassword ? TextInput.Password : TextInput.Normal
                    passwordCharacter: "•"
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    onAccepted: root.submit()
                }

                AbstractButton {
                    id: eyeButton
                    objectName: "eyeButton"
                    anchors.right: passwordField.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: passwordField.verticalCenter
                    width: 32
                    height: 32
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: root.obscurePassword ? qsTr("Show password") : qsTr("Hide password")
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: root.controller.togglePasswordVisibility()

                    contentItem: Item {
                        KolGlyph {
                            anchors.centerIn: parent
                            name: root.obscurePassword ? "eye" : "eyeOff"
                            size: 18
                            color: eyeButton.hovered ? KolTokens.inkSecondary : KolTokens.inkMuted
                        }
                    }
                    KolFocusRing {
                        control: eyeButton
                        baseRadius: KolTokens.radiusSm
                        gap: 0
                    }
                }
            }

            Rectangle {
                objectName: "messageBox"
                // Spoken when it appears: the error of the last attempt.
                Accessible.role: Accessible.AlertMessage
                Accessible.name: root.message
                Layout.fillWidth: true
                Layout.topMargin: root.compact ? 10 : 16
                visible: root.message.length > 0
                implicitHeight: messageText.implicitHeight + 20
                radius: KolTokens.radiusMd
                color: KolTokens.dangerBg

                Text {
                    id: messageText
                    objectName: "messageText"
                    anchors.fill: parent
                    anchors.margins: 10
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    text: root.message
                    color: KolTokens.danger
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignVCenter
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.px(13)
                    font.weight: Font.Medium
                }
            }

            KolButton {
                id: signInButton
                objectName: "signInButton"
                Layout.fillWidth: true
                Layout.topMargin: root.compact ? 14 : 20
                text: qsTr("Sign in")
                busy: root.busy
                enabled: !root.busy
                minHeight: 44
                onClicked: root.submit()
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: root.compact ? 10 : 16
                spacing: 12

                Rectangle { Layout.fillWidth: true; height: 1; color: KolTokens.border }
                Text {
                    text: qsTr("or")
                    color: KolTokens.inkMuted
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.textSmall
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: KolTokens.border }
            }

            KolGhostButton {
                id: googleButton
                objectName: "googleButton"
                Layout.fillWidth: true
                Layout.topMargin: root.compact ? 10 : 16
                text: qsTr("Continue with Google")
                minHeight: 44
                enabled: !root.busy
                onClicked: root.signInWithGoogle()
            }

            Item { Layout.fillHeight: true; Layout.minimumHeight: root.compact ? 8 : 16 }

            Row {
                objectName: "footer"
                Layout.alignment: Qt.AlignLeft

                Text {
                    objectName: "footerText"
                    text: qsTr("%1 · %2 · ").arg(root.appVersion).arg(root.platformName)
                    color: KolTokens.inkMuted
                    font.family: KolTokens.textFont
                    font.pixelSize: KolTokens.textSmall
                }

                KolLink {
                    objectName: "privacyLink"
                    text: qsTr("Privacy")
                    onClicked: Qt.openUrlExternally(root.privacyUrl)
                }
            }
        }
    }

    HeroCard {
        objectName: "heroCard"
        x: formPane.width + 16
        y: 16
        width: root.width - formPane.width - 32
        height: root.height - 32
    }
}
