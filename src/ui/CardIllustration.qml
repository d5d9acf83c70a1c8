import QtQuick

// Three overlapping, slightly turned cards; the front one holds the smile mark.
Item {
    implicitWidth: 190
    implicitHeight: 150

    component Card: Rectangle {
        width: 92
        height: 122
        radius: KolTokens.radiusLg
        border.width: 1
        border.color: KolTokens.border
        antialiasing: true
    }

    Card {
        x: 22
        y: 16
        rotation: -14
        color: KolTokens.warningBg
    }

    Card {
        x: 78
        y: 12
        rotation: 11
        color: KolTokens.infoBg
    }

    Card {
        x: 50
        y: 18
        rotation: -3
        color: KolTokens.brandTint

        Image {
            anchors.centerIn: parent
            source: "assets/smile.png"
            width: 54
            height: 54
            sourceSize.width: 108
            sourceSize.height: 108
            smooth: true
        }
    }
}
