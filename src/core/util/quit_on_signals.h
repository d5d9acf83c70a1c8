#pragma once

namespace kolvex {

// SIGTERM, SIGINT and SIGHUP quit the application's event loop instead of ending the process on
// the spot, so the quit path runs (a daemon the app launched is stopped, not orphaned). Call once,
// after the QCoreApplication exists.
void quitOnTerminationSignals();

}  // namespace kolvex
