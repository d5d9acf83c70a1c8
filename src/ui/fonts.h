#pragma once

#include <QStringList>

namespace kolvex::ui {

// Registers the embedded Work Sans and JetBrains Mono faces with QFontDatabase and makes
// Work Sans the application's default font. Call once after the QGuiApplication exists and
// before any QML is loaded. Returns the families that were registered; a face that fails to
// load is reported on stdout and skipped (text then falls back to a system font).
QStringList loadFonts();

inline constexpr const char *textFontFamily = "Work Sans";
inline constexpr const char *monoFontFamily = "JetBrains Mono";

}  // namespace kolvex::ui
