#include "desktop/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

#include "archive/car_file.h"

namespace kolvex {
namespace {

constexpr int kUsageError = 2;

// The options QGuiApplication and QApplication take out of argv themselves: accepted here so
// that parsing ahead of the application object does not refuse them.
void addQtOptions(QCommandLineParser &parser)
{
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
                             "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

}  // namespace

QString versionLine()
{
    return QStringLiteral("Kolvex IPFS %1 (build %2)")
        .arg(QStringLiteral(KOLVEX_VERSION), QStringLiteral(KOLVEX_BUILD_NUMBER));
}

CommandLineRequest parseCommandLine(const QStringList &arguments)
{
    const QString program = arguments.isEmpty() ? QStringLiteral("kolvex-ipfs")
                                                : QFileInfo(arguments.constFirst()).fileName();
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform offscreen), not bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Kolvex IPFS keeps every image of your Kolvex collection pinned on a local IPFS node."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and build number and exit."));
    const QCommandLineOption verifyCar(QStringLiteral("verify-car"),
                                       QStringLiteral("Check that a CAR file holds the CID it is named for "
                                                      "(every block re-hashed) and exit: 0 when it does, 1 when not."),
                                       QStringLiteral("file"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(verifyCar);
    addQtOptions(parser);

    CommandLineRequest request;
    const auto fail = [&](const QString &message) {
        request.run = false;
        request.exitCode = kUsageError;
        request.err = QStringLiteral("%1: %2\nTry '%1 --help' for the options.\n").arg(program, message);
        return request;
    };
    if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));

    if (parser.isSet(help)) {
        request.run = false;
        // Qt names the program from the application object, which does not exist yet: our own
        // usage line instead of its first.
        const QString text = parser.helpText();
        request.out = QStringLiteral("Usage: %1 [options]").arg(program) + text.mid(text.indexOf(u'\n'));
    } else if (parser.isSet(version)) {
        request.run = false;
        request.out = versionLine() + u'\n';
    } else if (parser.isSet(verifyCar)) {
        request.run = false;
        QTextStream out(&request.out);
        request.exitCode = verifyCarFile(parser.value(verifyCar), out);
    }
    return request;
}

}  // namespace kolvex
