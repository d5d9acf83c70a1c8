import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Kolvex.Ui

// The Preferences window: a list of pages on the left, the chosen page on the right. A page is
// one file of this module taking the `preferences` controller; add a page by adding it to `pages`.
Window {
    id: root

    required property PreferencesController preferences
    // Remote pinning services; the Replication page shows only with it.
    property ReplicationController replication: null
    // Which page shows, by key.
    property string currentKey: pages[0].key

    readonly property var pages: [
        { key: "device", title: qsTr("This device"), file: "DevicePage.qml" },
        { key: "peers", title: qsTr("Peers"), file: "PeersPage.qml" },
        { key: "networkFetch", title: qsTr("Network fetch"), file: "NetworkFetchPage.qml" }
    ].concat(replication ? [{ key: "replication", title: qsTr("Replication"), file: "" }] : [])
    readonly property var currentPage: pages.find(page => page.key === currentKey) || pages[0]

    function showPage(key) {
        currentKey = key
        show()
        raise()
        requestActivate()
    }

    title: qsTr("Preferences")
    width: 760
    height: 560
    minimumWidth: 560
    minimumHeight: 420
    color: KolTokens.canvas

    // The peers' states are read again while the window is open, and not after.
    onVisibleChanged: preferences.peers.setWatching(visible)

    Shortcut {
        objectName: "closeShortcut"
        sequence: "Escape"
        onActivated: root.close()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 200
            color: KolTokens.surface

            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: KolTokens.border
            }

            Column {
                objectName: "pageList"
                anchors.fill: parent
                anchors.margins: 12
                spacing: 4

                Accessible.role: Accessible.PageTabList
                Accessible.name: qsTr("Preferences pages")

                Repeater {
                    model: root.pages
                    PageTabButton {
                        objectName: "pageTab_" + modelData.key
                        width: parent.width
                        text: modelData.title
                        checked: root.currentKey === modelData.key
                        onClicked: root.currentKey = modelData.key
                    }
                }
            }
        }

        Loader {
            id: pageLoader
            objectName: "pageLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Component.onCompleted: load()
            function load() {
                // The Replication page is a type of Kolvex.Ui and takes its own controller.
                if (root.currentPage.key === "replication")
                    sourceComponent = replicationPage
                else
                    setSource(Qt.resolvedUrl(root.currentPage.file), { preferences: root.preferences })
            }
            Connections {
                target: root
                function onCurrentPageChanged() { pageLoader.load() }
            }
            Component {
                id: replicationPage
                Flickable {
                    id: replicationFlick
                    contentHeight: replicationColumn.implicitHeight + 48
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: KolScrollBar {}
                    ReplicationPage {
                        id: replicationColumn
                        x: 24
                        y: 24
                        width: replicationFlick.width - 48
                        controller: root.replication
                    }
                }
            }
        }
    }
}
