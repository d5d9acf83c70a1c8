pragma Singleton
import QtQuick

// The design tokens: every colour and radius the screens use, and the two font families.
// Every pair the screens draw meets WCAG 2.2 contrast (tests/unit/ui/tst_contrast.cpp reads this
// file): text 4.5:1, outlines and indicators 3:1. `border` is for decorative hairlines (cards,
// dividers); a control's outline is `borderStrong`.
QtObject {
    readonly property color brand: "#FF2B06AD"
    readonly property color brandDark: "#FF2305A3"
    readonly property color brandDeep: "#FF1D047A"
    readonly property color brandTint: "#FFEFEBFE"
    readonly property color brandWash: "#FFF7F4FE"
    readonly property color violet: "#FF6B10D6"
    readonly property color sky: "#FF15A6FF"
    readonly property color ember: "#FFEB4000"
    readonly property color ink: "#FF1A0E3B"
    readonly property color inkSecondary: "#FF4A4361"
    readonly property color inkMuted: "#FF6B6778"
    readonly property color inkFaint: "#FF878491"
    readonly property color canvas: "#FFFBFAF7"
    readonly property color surface: "#FFFFFFFF"
    readonly property color surfaceMuted: "#FFF4F2EE"
    readonly property color surfaceSunken: "#FFECE9E4"
    readonly property color border: "#FFE5E2DC"
    readonly property color borderStrong: "#FF8E8B86"
    readonly property color success: "#FF0C784D"
    readonly property color successBg: "#FFE5F5EC"
    readonly property color warning: "#FFAA4F0D"
    readonly property color warningBg: "#FFFBE9D9"
    readonly property color danger: "#FFC72A2A"
    readonly property color dangerBg: "#FFFBE6E6"
    readonly property color info: "#FF1E68C4"
    readonly property color infoBg: "#FFE1ECF9"
    readonly property int radiusSm: 6
    readonly property int radiusMd: 8
    readonly property int radiusLg: 10
    readonly property int radiusXl: 12

    // Work Sans for text; JetBrains Mono for counters, CIDs, file names and error details.
    readonly property string textFont: "Work Sans"
    readonly property string monoFont: "JetBrains Mono"

    // Text follows the application font, which follows the desktop's: the sizes below are the
    // design's at a 10 pt desktop font and grow with a larger one (150 % text makes them 150 %).
    // Never smaller than the design: a small desktop font would make them unreadable.
    readonly property real textScale: {
        const f = Qt.application.font
        const points = f.pointSize > 0 ? f.pointSize : f.pixelSize * 0.75
        return Math.max(1, points / 10)
    }
    function px(size: real): int {
        return Math.round(size * textScale)
    }

    // Type scale (pixels at the design's size, scaled).
    readonly property int textSmall: px(12)
    readonly property int textBody: px(14)
    readonly property int textLarge: px(16)
    readonly property int textTitle: px(20)
    readonly property int textDisplay: px(32)
}
