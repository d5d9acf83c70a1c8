import QtQuick

// Stands in for the app root until the screens exist.
Rectangle {
    color: "#FBFAF7"

    Text {
        anchors.centerIn: parent
        text: "Kolvex IPFS"
        color: "#1A0E3B"
        font.pixelSize: 20
    }
}
