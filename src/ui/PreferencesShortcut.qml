import QtQuick

// The keys that open Preferences: the platform's StandardKey.Preferences where its key scheme has
// one, else Ctrl+, (as desktops without one use).
Shortcut {
    readonly property Shortcut standard: Shortcut {
        sequence: StandardKey.Preferences
        enabled: false
    }

    sequence: standard.nativeText.length > 0 ? StandardKey.Preferences : "Ctrl+,"
}
