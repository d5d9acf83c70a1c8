import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Kolvex.Ui
import Kolvex.Dashboard
import Kolvex.Fixture

// Preferences → Replication over a real controller and the strict double: the add form refuses
// what it must, adds a service from the keyboard, and the service's card turns replication on,
// shows its progress and tests its connection.
Item {
    id: scene
    width: 720
    height: 900

    Flickable {
        anchors.fill: parent
        contentHeight: page.implicitHeight + 48
        ReplicationPage {
            id: page
            x: 24
            y: 24
            width: 672
            controller: Fixture.controller
        }
    }

    // A fandom card and the hero strip with the remote figure, as the dashboard binds them.
    Rectangle {
        id: dashboardParts
        anchors.fill: parent
        color: KolTokens.canvas
        visible: false
        z: 10
        FandomCard {
            id: card
            x: 24
            y: 24
            width: 280
            name: "Alpha"
            accent: KolTokens.violet
            setCount: 1
            itemCount: 5
            pinned: 5
            total: 5
            remoteFigures: Fixture.controller.overallFigures.length >= 0 ? Fixture.controller.remoteFigures("alpha") : []
        }
    }

    TestCase {
        name: "ReplicationPage"
        when: windowShown

        function find(name, root) {
            return findChild(root || page, name)
        }

        function test_1_refusesPlainHttpAndSaysWhy() {
            const endpoint = find("endpointField")
            endpoint.text = "http://pin.example"
            verify(endpoint.error)
            const error = find("endpointError")
            verify(error.visible)
            verify(error.text.indexOf("https://") >= 0, error.text)
            compare(error.Accessible.role, Accessible.AlertMessage)
            endpoint.text = ""
        }

        function test_2_formHasNamesAndTabOrder() {
            const kinds = [find("serviceKind"), find("clusterKind")]
            for (const k of kinds)
                verify(k.Accessible.name.length > 0)
            compare(find("tokenField").Accessible.passwordEdit, true)
            // Tab goes name → endpoint → token → add.
            const name = find("nameField")
            name.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(find("endpointField").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(find("tokenField").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(find("addButton").activeFocus)
            // The cluster kind asks for user and password instead of a token.
            find("clusterKind").checked = true
            verify(!find("tokenField").visible)
            verify(find("userField").visible && find("passwordField").visible)
            find("serviceKind").checked = true
        }

        function test_3_addsServiceFromTheKeyboardAndReplicates() {
            find("nameField").text = "Double"
            find("endpointField").text = Fixture.endpoint + "/pins"
            find("tokenField").text = Fixture.token
            find("addButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            const services = find("services")
            tryVerify(() => services.count === 1, 5000)
            const card = services.itemAt(0)
            compare(card.Accessible.name, "Double")
            compare(find("tokenField").text, "")  // the form is cleared, the token kept nowhere here
            const toggle = find("replicateSwitch", card)
            compare(toggle.Accessible.name, "Replicate my collection to Double")
            toggle.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => find("stateText", card).text === "Up to date", 15000, find("stateText", card).text)
            compare(Fixture.controller.overallFigures, ["On Double: 8/8"])
            compare(Fixture.controller.remoteFigures("beta"), ["On Double: 3/3"])
            // A new token goes to the controller's store, never into the page.
            const tokenField = find("newTokenField", card)
            compare(tokenField.label, "New access token for Double")  // its accessible name (KolTextField)
            compare(tokenField.echoMode, TextInput.Password)
            verify(!find("updateTokenButton", card).enabled)
            tokenField.text = Fixture.token
            find("updateTokenButton", card).clicked()
            compare(tokenField.text, "")
            tryVerify(() => find("stateText", card).text === "Up to date", 15000, find("stateText", card).text)
            find("testButton", card).clicked()
            tryCompare(find("connectionText", card), "text", "Connected", 5000)
            if (Fixture.screenshotDir.length > 0) {
                const shot = grabImage(scene)
                shot.save(Fixture.screenshotDir + "/preferences-replication.png")
            }
        }

        function test_4_fandomCardShowsTheRemoteFigure() {
            dashboardParts.visible = true
            const remote = findChild(card, "fandomRemote")
            tryCompare(remote, "count", 1, 5000)
            compare(remote.itemAt(0).text, "On Double: 5/5")
            compare(remote.itemAt(0).Accessible.name, "On Double: 5/5")
            if (Fixture.screenshotDir.length > 0) {
                waitForRendering(scene)
                const shot = grabImage(scene)
                shot.save(Fixture.screenshotDir + "/fandom-card-remote.png")
            }
            dashboardParts.visible = false
        }
    }
}
