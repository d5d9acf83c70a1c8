import QtQuick
// The module's own C++ types (KolAccess) are seen by an explicit import only: the implicit one is the folder.
import Kolvex.Ui
import QtQuick.Controls

// A slim rounded scroll handle that widens and darkens under the pointer; no track, so it
// does not frame the list.
ScrollBar {
    id: control

    padding: 2
    minimumSize: 0.08

    contentItem: Rectangle {
        implicitWidth: control.interactive ? (control.hovered || control.pressed ? 8 : 6) : 4
        implicitHeight: implicitWidth
        radius: width / 2
        color: control.pressed ? KolTokens.inkMuted : KolTokens.inkFaint
        opacity: control.policy === ScrollBar.AlwaysOn || (control.active && control.size < 1.0) ? 1 : 0

        Behavior on opacity {
            NumberAnimation { duration: KolAccess.reducedMotion ? 0 : 150 }
        }
    }
}
