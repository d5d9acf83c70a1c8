import QtQuick
import QtQuick.Controls

// A hairline between groups of a KolMenu, in the border colour.
MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8

    contentItem: Rectangle {
        implicitWidth: 180
        implicitHeight: 1
        color: KolTokens.border
    }
}
