#pragma once

#include <QString>

namespace kolvex {

// HOME, else USERPROFILE, else "." (the working directory).
QString homeDir();
// <home>/.kolvex-ipfs: the database and the help marker live here.
QString appDir();
QString databasePath();
QString helpMarkerPath();

}  // namespace kolvex
