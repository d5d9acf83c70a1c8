#pragma once

#include <QString>

namespace kolvex {

// HOME, else USERPROFILE, else "." (the working directory).
QString homeDir();
// <home>/.kolvex-ipfs: the database and the help marker live here.
QString appDir();
QString databasePath();
QString helpMarkerPath();
// The IPFS repository, as the daemon finds it: $IPFS_PATH when set and not empty, else <home>/.ipfs.
QString ipfsRepoPath();

}  // namespace kolvex
