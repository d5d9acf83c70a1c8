import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui
import Kolvex.Dashboard

// Chooses the screen from the authentication state: a spinner before the first value, the
// login screen while nobody is signed in, the dashboard while somebody is.
Item {
    id: root

    required property KolvexIpfsApp app
    property QtObject desktop: null

    Component.onCompleted: app.shown()

    Loader {
        anchors.fill: parent
        sourceComponent: root.app.screen === KolvexIpfsApp.Login ? loginComponent
                       : root.app.screen === KolvexIpfsApp.Dashboard ? dashboardComponent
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
        DashboardScreen {
            objectName: "dashboardScreen"
            controller: root.app.dashboard
            email: root.app.userLabel
            appLog: root.app.appLog
            desktop: root.desktop
            preferences: root.app.preferences
            replication: root.app.replication
            signInRenewalFailing: root.app.authService.renewalFailing
            onSignOutRequested: root.app.signOut()
        }
    }
}
