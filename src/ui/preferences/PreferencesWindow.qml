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
    // Which page shows, by key.
    property string currentKey: pages[0].key

    readonly property var pages: [
        { key: "device", title: qsTr("This device"), file: "DevicePage.qml" },
        { key: "peers", title: qsTr("Peers"), file: "PeersPage.qml" },
        { key: "networkFetch", title: qsTr("Network fetch"), file: "NetworkFetchPage.qml" }
    ]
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
                setSource(Qt.resolvedUrl(root.currentPage.file), { preferences: root.preferences })
            }
            Connections {
                target: root
                function onCurrentPageChanged() { pageLoader.load() }
            }
        }
    }
}
