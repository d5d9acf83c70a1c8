#pragma once

// The app's logging categories. Each prints as "[Tag] message" (the tags are listed once, in
// logging.cpp); QT_LOGGING_RULES switches them, e.g. "kolvex.kubo.debug=true" or
// "kolvex.*.info=false". Debug is off by default, info and above on.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)          // kolvex.app: start-up
Q_DECLARE_LOGGING_CATEGORY(lcInstance)     // kolvex.app.instance: the one-instance guard
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)      // kolvex.desktop: autostart entry, tray
Q_DECLARE_LOGGING_CATEGORY(lcUi)           // kolvex.ui: the screen shown
Q_DECLARE_LOGGING_CATEGORY(lcFonts)        // kolvex.ui.fonts: embedded fonts
Q_DECLARE_LOGGING_CATEGORY(lcLogin)        // kolvex.ui.login: the login screen's sign-ins
Q_DECLARE_LOGGING_CATEGORY(lcKubo)         // kolvex.kubo: the daemon supervisor
Q_DECLARE_LOGGING_CATEGORY(lcPin)          // kolvex.pin: the pin pipeline
Q_DECLARE_LOGGING_CATEGORY(lcStore)        // kolvex.store: the database and the pin table
Q_DECLARE_LOGGING_CATEGORY(lcFirestore)    // kolvex.firestore: channels and Listen streams
Q_DECLARE_LOGGING_CATEGORY(lcCollection)   // kolvex.collection: collection snapshots
Q_DECLARE_LOGGING_CATEGORY(lcAuth)         // kolvex.auth: Firebase Auth sessions
Q_DECLARE_LOGGING_CATEGORY(lcKeychain)     // kolvex.auth.keychain: the remembered sign-in
Q_DECLARE_LOGGING_CATEGORY(lcGoogleSignIn) // kolvex.auth.google: Google sign-in
Q_DECLARE_LOGGING_CATEGORY(lcApi)          // kolvex.api: the platform API
Q_DECLARE_LOGGING_CATEGORY(lcArchive)      // kolvex.archive: storage, verify, export
Q_DECLARE_LOGGING_CATEGORY(lcDashboard)    // kolvex.dashboard: the dashboard (its lines still go through qInfo)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)         // kolvex.http: the HTTP layer
Q_DECLARE_LOGGING_CATEGORY(lcReplication)  // kolvex.replication: remote pinning services

namespace kolvex {

// Installs the handler that prints the app's categories: debug and info as "[Tag] message" on
// stdout, flushed at once (users and tests read these lines as they come); warnings and above
// tagged the same way but handed on to the handler installed before (Qt's, which writes to
// stderr, or QtTest's, which checks expected messages). Other categories pass through untouched.
// A QtTest executable calls it from initTestCase(), after QtTest installed its own.
void installLogHandler();

class LogBook;
// The app's most recent tagged log lines (the last 1,000), for the log view a user copies
// into a support request; filled by the handler above.
LogBook &appLog();

}  // namespace kolvex
