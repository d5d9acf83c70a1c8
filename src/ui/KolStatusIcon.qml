import QtQuick

// The status look of a tree row: "pinned", "pinning", "error" or "queued".
Item {
    id: root

    property string kind: "queued"
    property real size: 18

    // A screen reader reads the row's state from the row's name; the icon adds nothing.
    Accessible.ignored: true

    readonly property color background: kind === "pinned" ? KolTokens.successBg
                                      : kind === "error" ? KolTokens.dangerBg
                                      : kind === "queued" ? KolTokens.surfaceMuted
                                      : "transparent"
    readonly property color markColor: kind === "pinned" ? KolTokens.success
                                     : kind === "error" ? KolTokens.danger
                                     : kind === "pinning" ? KolTokens.info
                                     : KolTokens.inkMuted

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        objectName: "disc"
        anchors.fill: parent
        radius: width / 2
        color: root.background
        visible: root.kind !== "pinning"
    }

    KolGlyph {
        anchors.centerIn: parent
        visible: root.kind !== "pinning"
        size: root.size * 0.6
        weight: 2.6
        color: root.markColor
        name: root.kind === "pinned" ? "check" : root.kind === "error" ? "error" : "clock"
    }

    KolSpinner {
        objectName: "spinner"
        anchors.centerIn: parent
        visible: root.kind === "pinning"
        size: root.size * 0.8
        color: root.markColor
    }
}
