import QtQuick
import QtQuick.Layouts
import Kolvex.Ui

// Shown while the collection's link is down, or the sign-in cannot be renewed: what is on
// screen is what was loaded, and the changes made meanwhile arrive when the link returns
// (nothing to press: it retries by itself).
Rectangle {
    id: root

    property bool offline: false
    property bool renewalFailing: false
    // Another warning in the same place (a pinning service refusing its token); shown when set.
    property string notice: ""
    readonly property string message: notice.length > 0 ? notice
        : renewalFailing
        ? qsTr("Your sign-in cannot be renewed right now; retrying. Your collection stays on screen, and changes appear once it is renewed.")
        : qsTr("The collection is offline. Showing what was loaded; changes appear when the connection returns.")

    visible: offline || renewalFailing || notice.length > 0

    implicitHeight: label.implicitHeight + 24
    radius: KolTokens.radiusLg
    color: KolTokens.warningBg
    border.width: 1
    border.color: KolTokens.warning

    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    Text {
        id: label
        anchors.fill: parent
        anchors.margins: 12
        anchors.leftMargin: 16
        verticalAlignment: Text.AlignVCenter
        text: root.message
        wrapMode: Text.Wrap
        // The ink on the warning wash: 15:1 (the border, 4.2:1).
        color: KolTokens.ink
        font.family: KolTokens.textFont
        font.pixelSize: 13
        Accessible.ignored: true
    }
}
