import QtQuick

// The logo followed by the "IPFS" chip.
Row {
    spacing: 10

    Image {
        anchors.verticalCenter: parent.verticalCenter
        source: "assets/logo-kolvex.png"
        height: 30
        width: implicitHeight > 0 ? implicitWidth * height / implicitHeight : 0
        fillMode: Image.PreserveAspectFit
        sourceSize.height: 60
        smooth: true
        mipmap: true
    }

    KolPill {
        anchors.verticalCenter: parent.verticalCenter
        label: qsTr("IPFS")
        background: KolTokens.brandTint
        foreground: KolTokens.brand
    }
}
