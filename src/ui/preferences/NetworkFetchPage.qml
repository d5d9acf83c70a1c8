import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kolvex.Ui

// Network fetch: whether a pin whose picture the CDN cannot give asks the node's peers for it by
// CID, and how long that may take.
ScrollView {
    id: page

    required property PreferencesController preferences
    readonly property NetworkFetchPreferences fetch: preferences.networkFetch

    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        width: page.availableWidth - 48
        x: 24
        y: 24
        spacing: 16

        PageHeading {
            Layout.fillWidth: true
            title: qsTr("Network fetch")
            summary: qsTr("When a picture cannot be downloaded from the CDN, your node can fetch it by its CID from the peers that hold it.")
        }

        Switch {
            id: toggle
            objectName: "fetchSwitch"
            Layout.fillWidth: true
            text: qsTr("Fetch from peers when the CDN fails")
            checked: page.fetch.enabled
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.CheckBox
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: checked
            // As a click does: toggled() is what saves the choice.
            Keys.onReturnPressed: { toggle.toggle(); toggle.toggled() }
            Keys.onEnterPressed: { toggle.toggle(); toggle.toggled() }
            onToggled: page.fetch.enabled = checked
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textBody

            indicator: Rectangle {
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                implicitWidth: 40
                implicitHeight: 22
                radius: height / 2
                color: toggle.checked ? KolTokens.brand : KolTokens.surface
                border.width: 1
                border.color: toggle.checked ? KolTokens.brand : KolTokens.borderStrong

                Rectangle {
                    x: toggle.checked ? parent.width - width - 3 : 3
                    y: 3
                    width: 16
                    height: 16
                    radius: 8
                    color: toggle.checked ? KolTokens.surface : KolTokens.borderStrong
                }
                KolFocusRing {
                    control: toggle
                    baseRadius: parent.radius
                }
            }
            contentItem: Text {
                leftPadding: toggle.indicator.width + 10
                text: toggle.text
                font: toggle.font
                color: KolTokens.ink
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignVCenter
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            enabled: page.fetch.enabled

            Text {
                id: limitLabel
                text: qsTr("Time limit per picture (seconds)")
                color: page.fetch.enabled ? KolTokens.ink : KolTokens.inkMuted
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textBody
            }
            SpinBox {
                id: limit
                objectName: "timeLimitSpinBox"
                from: page.fetch.minTimeLimitSeconds
                to: page.fetch.maxTimeLimitSeconds
                stepSize: 10
                editable: true
                value: page.fetch.timeLimitSeconds
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.SpinBox
                Accessible.name: limitLabel.text
                Accessible.description: qsTr("%n seconds", "", value)
                font.family: KolTokens.textFont
                font.pixelSize: KolTokens.textBody
                onValueModified: page.fetch.timeLimitSeconds = value

                // The field takes the focus while editable: it carries the spin box's name too.
                contentItem: TextInput {
                    z: 2
                    text: limit.displayText
                    font: limit.font
                    color: KolTokens.ink
                    selectionColor: KolTokens.brandTint
                    selectedTextColor: KolTokens.ink
                    horizontalAlignment: Qt.AlignHCenter
                    verticalAlignment: Qt.AlignVCenter
                    readOnly: !limit.editable
                    validator: limit.validator
                    inputMethodHints: Qt.ImhDigitsOnly
                    Accessible.role: Accessible.SpinBox
                    Accessible.name: limitLabel.text
                    Accessible.description: limit.Accessible.description
                }

                background: Rectangle {
                    implicitWidth: 140
                    radius: KolTokens.radiusMd
                    color: KolTokens.surface
                    border.width: limit.activeFocus ? 2 : 1
                    border.color: limit.activeFocus ? KolTokens.brand : KolTokens.borderStrong
                    KolFocusRing {
                        control: limit
                    }
                }
            }
        }

        Text {
            objectName: "timeLimitHint"
            Layout.fillWidth: true
            text: qsTr("A picture no peer gives within the limit ends as an error you can retry. Default: %n seconds.", "",
                       page.fetch.defaultTimeLimitSeconds)
            wrapMode: Text.Wrap
            color: KolTokens.inkMuted
            font.family: KolTokens.textFont
            font.pixelSize: KolTokens.textSmall
        }
    }
}
