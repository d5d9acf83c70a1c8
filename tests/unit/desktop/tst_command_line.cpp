// The command line: a table of arguments and what they give (run, or exit code and output), first
// through the parser, then through the built program with no display at all.
#include <QDir>
#include <QProcess>
#include <QTest>

#include "desktop/command_line.h"
#include "test_support.h"

using namespace kolvex;

namespace {

const QString kVersionLine =
    QStringLiteral("Kolvex IPFS %1 (build %2)\n").arg(QStringLiteral(KOLVEX_VERSION), QStringLiteral(KOLVEX_BUILD_NUMBER));

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private:
    // Rows: arguments after the program; whether the app runs; exit code; exact stdout (or, with
    // a leading "~", text it contains); text stderr contains.
    void addRows()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("no arguments") << QStringList{} << true << 0 << QString() << QString();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << false << 0 << kVersionLine << QString();
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << false << 0 << kVersionLine << QString();
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << false << 0
                                << QStringLiteral("~Usage: kolvex-ipfs [options]") << QString();
        QTest::newRow("-h lists --version") << QStringList{QStringLiteral("-h")} << false << 0
                                            << QStringLiteral("~--version") << QString();
        QTest::newRow("--help hides Qt's options") << QStringList{QStringLiteral("--help")} << false << 0
                                                   << QStringLiteral("!platform") << QString();
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << false << 2 << QString()
                                        << QStringLiteral("kolvex-ipfs: Unknown option 'bogus'.");
        QTest::newRow("unknown short option") << QStringList{QStringLiteral("-x")} << false << 2 << QString()
                                              << QStringLiteral("Unknown option 'x'.");
        QTest::newRow("unknown before --version") << QStringList{QStringLiteral("--bogus"), QStringLiteral("--version")}
                                                  << false << 2 << QString() << QStringLiteral("Unknown option 'bogus'.");
        QTest::newRow("argument") << QStringList{QStringLiteral("collection.json")} << false << 2 << QString()
                                  << QStringLiteral("Unexpected argument 'collection.json'.");
        QTest::newRow("value on a flag") << QStringList{QStringLiteral("--version=2")} << false << 2 << QString()
                                         << QStringLiteral("kolvex-ipfs: ");
        // Qt's own options are the application object's to take.
        QTest::newRow("Qt's -platform") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} << true
                                        << 0 << QString() << QString();
        QTest::newRow("Qt's -style=") << QStringList{QStringLiteral("-style=Fusion"), QStringLiteral("-reverse")}
                                      << true << 0 << QString() << QString();
        QTest::newRow("--verify-car of a file that is not there")
            << QStringList{QStringLiteral("--verify-car"), QStringLiteral("/nonexistent/bafkreihdwdcefgh4dqkjv67uzcmw7ojee6xedzdetojuzjevtenxquvyku.car")}
            << false << 1 << QStringLiteral("~invalid: /nonexistent/") << QString();
        QTest::newRow("--verify-car without a file") << QStringList{QStringLiteral("--verify-car")} << false << 2 << QString()
                                                     << QStringLiteral("kolvex-ipfs: ");
        QTest::newRow("-platform then --version") << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                                                                 QStringLiteral("--version")}
                                                  << false << 0 << kVersionLine << QString();
    }

    static void checkOut(const QString &actual, const QString &expected)
    {
        if (expected.startsWith(u'~'))
            QVERIFY2(actual.contains(expected.mid(1)), qPrintable(actual));
        else if (expected.startsWith(u'!'))
            QVERIFY2(!actual.contains(expected.mid(1)), qPrintable(actual));
        else
            QCOMPARE(actual, expected);
    }

    static void checkErr(const QString &actual, const QString &expected)
    {
        if (expected.isEmpty())
            QCOMPARE(actual, QString());
        else
            QVERIFY2(actual.contains(expected), qPrintable(actual));
    }

private slots:
    void parser_data() { addRows(); }

    void parser()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, runs);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const CommandLineRequest request = parseCommandLine(QStringList{QStringLiteral("/usr/bin/kolvex-ipfs")} + args);
        QCOMPARE(request.run, runs);
        QCOMPARE(request.exitCode, exitCode);
        checkOut(request.out, out);
        checkErr(request.err, err);
        if (exitCode == 2)
            QVERIFY(request.err.contains(QStringLiteral("Try 'kolvex-ipfs --help'")));
    }

    void program_data() { addRows(); }

    // The real program with neither a display nor a platform chosen: what exits must exit before
    // anything asks for a display. Rows that run the app are the parser's alone.
    void program()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, runs);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        if (runs)
            QSKIP("starts the app: covered by the parser row and the package test");
#ifdef KOLVEX_NO_APP
        QSKIP("built without the UI: there is no program to run");
#endif
        // The environment is read after the temporary HOME is set, so the program sees that one.
        kolvex::test::TempHome home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QCOMPARE(env.value(QStringLiteral("HOME")), home.path());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(kolvex::test::binPath(QStringLiteral("kolvex-ipfs")), args);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        checkOut(QString::fromUtf8(process.readAllStandardOutput()), out);
        checkErr(QString::fromUtf8(process.readAllStandardError()), err);
    }

    // Nothing but the output: no files in HOME for a --version.
    void versionTouchesNothing()
    {
#ifdef KOLVEX_NO_APP
        QSKIP("built without the UI: there is no program to run");
#endif
        kolvex::test::TempHome home;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        process.setProcessEnvironment(env);
        process.start(kolvex::test::binPath(QStringLiteral("kolvex-ipfs")), {QStringLiteral("--version")});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
