import QtQuick

// The keys that quit: the platform's StandardKey.Quit (Ctrl+Q on Linux desktops), or Ctrl+Q where
// the key scheme has none (Windows', which the offscreen platform uses too).
Shortcut {
    readonly property Shortcut standard: Shortcut {
        sequence: StandardKey.Quit
        enabled: false
    }

    sequence: standard.nativeText.length > 0 ? StandardKey.Quit : "Ctrl+Q"
}
