import QtQuick
import Kolvex.Ui

// Points right; turns a quarter turn clockwise (down) while expanded, over 120 ms.
DashGlyph {
    property bool expanded: false

    name: "chevronRight"
    size: 16
    color: KolTokens.inkMuted
    rotation: expanded ? 90 : 0

    Behavior on rotation {
        NumberAnimation { duration: KolAccess.reducedMotion ? 0 : 120; easing.type: Easing.OutCubic }
    }
}
