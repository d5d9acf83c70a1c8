import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui

// Chooses the screen from the authentication state: a spinner before the first value, the
// login screen while nobody is signed in, the dashboard while somebody is.
Item {
    id: root

    property QtObject app: null

    Component.onCompleted: if (app) app.shown()

    Loader {
        anchors.fill: parent
        sourceComponent: !root.app ? null
                       : root.app.screen === "login" ? loginComponent
                       : root.app.screen === "dashboard" ? dashboardComponent
                       : waitingComponent
    }

    Component {
        id: waitingComponent
        Rectangle {
            color: KolTokens.canvas
            BusyIndicator {
                objectName: "authSpinner"
                anchors.centerIn: parent
                running: true
            }
        }
    }

    Component {
        id: loginComponent
        LoginScreen {
            objectName: "loginScreen"
            controller: root.app.loginController
        }
    }

    Component {
        id: dashboardComponent
        Rectangle {
            objectName: "dashboardPlaceholder"
            color: KolTokens.canvas
            Column {
                anchors.centerIn: parent
                spacing: 16
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.app.userLabel.length > 0 ? "Signed in as " + root.app.userLabel : "Signed in"
                    color: KolTokens.ink
                    font.pixelSize: 16
                }
                KolButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    objectName: "signOutButton"
                    text: "Sign out"
                    onClicked: root.app.signOut()
                }
            }
        }
    }
}
