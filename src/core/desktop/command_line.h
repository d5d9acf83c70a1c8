#pragma once

#include <QString>
#include <QStringList>

namespace kolvex {

// What the command line asks for: run the app, or print something and exit with a code.
struct CommandLineRequest {
    bool run = true;
    int exitCode = 0;
    QString out;  // for stdout
    QString err;  // for stderr
};

// "Kolvex IPFS {version} (build {n})".
QString versionLine();

// Reads the arguments (the first is the program) before any application object exists, so
// --version and --help work without a display. Qt's own GUI options (-platform, -style, …) are
// accepted and left for the application object; anything else unknown is an error (exit 2).
CommandLineRequest parseCommandLine(const QStringList &arguments);

}  // namespace kolvex
