import QtQuick
// The module's own C++ types (KolAccess) are seen by an explicit import only: the implicit one is the folder.
import Kolvex.Ui

// The keyboard focus ring: 2 px of brand (at least 3:1 on every surface and on white) drawn just
// outside the control, shown while `control` has focus that the keyboard moved there. Place it
// in the control's background (or as a child of a custom control) so it fills that item.
Rectangle {
    property Item control: parent
    property real baseRadius: KolTokens.radiusMd
    // Outside the control by default; inside (negative gap) where a parent clips its children.
    property real gap: 2

    anchors.fill: parent
    anchors.margins: -gap - border.width
    radius: baseRadius > 0 ? baseRadius + gap + border.width : 0
    color: "transparent"
    border.width: 2
    border.color: KolTokens.brand
    objectName: "focusRing"
    // KolAccess first: the singleton comes into being when it is first read and only then starts
    // watching keys, so every ring reads it from the start (read only once a control had focus,
    // it missed the key that brought the first focus, and that control showed no ring).
    visible: KolAccess.keyboardFocus && control !== null && control.activeFocus
    z: 100
}
