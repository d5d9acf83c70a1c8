#pragma once

namespace kolvex {

// Installs the English catalog of the app's %n texts ("1 asset", "2 assets"): without a catalog,
// tr() writes the source's plural form for every count. The screens install every language's
// catalog above it; a process without screens (the core's tests) calls this. Safe to call again.
void installEnglishPluralForms();

}  // namespace kolvex
