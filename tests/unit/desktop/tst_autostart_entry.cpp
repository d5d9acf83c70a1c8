// The XDG autostart entry: where it goes, that desktop-file-validate accepts it, that a desktop
// launcher (GLib's, through `gio launch`) runs exactly the program it names however odd its path,
// and that turning it off removes it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "desktop/autostart_entry.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestAutostartEntry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char *tool : {"desktop-file-validate", "gio"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is missing (make deps installs it)").arg(QLatin1String(tool))));
        }
    }

    void pathFollowsXdgConfigHome_data()
    {
        QTest::addColumn<QString>("configHome");  // "<home>" stands for the temporary HOME
        QTest::addColumn<QString>("expected");
        QTest::newRow("unset") << QString() << QStringLiteral("<home>/.config/autostart/io.kolvex.KolvexIpfs.desktop");
        QTest::newRow("absolute") << QStringLiteral("<home>/xdg")
                                  << QStringLiteral("<home>/xdg/autostart/io.kolvex.KolvexIpfs.desktop");
        // The XDG base directory rules: a relative path is invalid and ignored.
        QTest::newRow("relative") << QStringLiteral("xdg")
                                  << QStringLiteral("<home>/.config/autostart/io.kolvex.KolvexIpfs.desktop");
    }

    void pathFollowsXdgConfigHome()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, expected);
        TempHome home;
        const std::optional<QByteArray> value =
            configHome.isNull() ? std::nullopt : std::optional(configHome.replace(QStringLiteral("<home>"), home.path()).toUtf8());
        ScopedEnv xdg("XDG_CONFIG_HOME", value);
        QCOMPARE(autostartEntryPath(), expected.replace(QStringLiteral("<home>"), home.path()));
    }

    // Each odd character of a path in turn: the desktop-entry format's reserved characters, a backslash (escaped
    // twice), a newline (a string escape inside the quotes).
    void launcherRunsTheNamedProgram_data()
    {
        QTest::addColumn<QString>("dirName");
        QTest::newRow("plain") << QStringLiteral("bin");
        QTest::newRow("space") << QStringLiteral("My Apps");
        QTest::newRow("quotes") << QStringLiteral("it's \"here\"");
        QTest::newRow("dollar and backtick") << QStringLiteral("$HOME `id`");
        QTest::newRow("backslash") << QStringLiteral("back\\slash");
        QTest::newRow("shell characters") << QStringLiteral("a;b|c&d>e<f*g?h#i(j)~k");
        QTest::newRow("newline") << QStringLiteral("line\nbreak");
    }

    void launcherRunsTheNamedProgram()
    {
        QFETCH(QString, dirName);
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        const QString dir = home.file(dirName);
        QVERIFY(QDir().mkpath(dir));
        // The program leaves a mark with its own path, so the test sees which program ran.
        const QString program = dir + QStringLiteral("/kolvex-ipfs");
        const QString marker = home.file(QStringLiteral("ran"));
        {
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$KOLVEX_MARKER\"\n");
            script.close();
            QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }

        writeAutostartEntry(program);
        const QString entry = autostartEntryPath();
        QCOMPARE(entry, home.file(QStringLiteral(".config/autostart/io.kolvex.KolvexIpfs.desktop")));
        const QByteArray text = readAll(entry);
        QVERIFY(text.contains("\nExec="));
        QVERIFY(!text.contains(".tmp"));

        const Run validate = run(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validate.exitCode == 0 && validate.output.trimmed().isEmpty(),
                 qPrintable(validate.output + QString::fromUtf8(text)));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("KOLVEX_MARKER"), marker);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.file(QStringLiteral("no-bus")));
        const Run launch = run(QStringLiteral("gio"), {QStringLiteral("launch"), entry}, env);
        QVERIFY2(launch.exitCode == 0, qPrintable(launch.output));
        QVERIFY2(waitUntil([&] { return QFile::exists(marker) && !readAll(marker).isEmpty(); }, 10000),
                 qPrintable(QStringLiteral("the launcher ran nothing; entry:\n") + QString::fromUtf8(text)));
        QCOMPARE(QString::fromUtf8(readAll(marker)), program);

        QVERIFY(removeAutostartEntry());
        QVERIFY(!QFile::exists(entry));
    }

    // "%" starts a field code, so a literal one is doubled. (GLib looks the program up before it
    // expands field codes, so `gio launch` cannot run such a path whatever the entry says: this
    // one is checked against desktop-file-validate only.)
    void percentIsDoubled()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        writeAutostartEntry(home.file(QStringLiteral("100%u done/kolvex-ipfs")));
        const QByteArray text = readAll(autostartEntryPath());
        QVERIFY2(text.contains(QStringLiteral("\nExec=\"%1\"\n").arg(home.file(QStringLiteral("100%%u done/kolvex-ipfs"))).toUtf8()),
                 text.constData());
        const Run validate = run(QStringLiteral("desktop-file-validate"), {autostartEntryPath()});
        QVERIFY2(validate.exitCode == 0 && validate.output.trimmed().isEmpty(), qPrintable(validate.output));
    }

    void rewriteReplacesAndRemoveIsIdempotent()
    {
        TempHome home;
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        QVERIFY(removeAutostartEntry());  // nothing there yet
        writeAutostartEntry(QStringLiteral("/opt/old/kolvex-ipfs"));
        writeAutostartEntry(QStringLiteral("/usr/bin/kolvex-ipfs"));
        const QByteArray text = readAll(autostartEntryPath());
        QVERIFY(text.contains("\nExec=/usr/bin/kolvex-ipfs\n"));
        QVERIFY(!text.contains("/opt/old"));
        // Only the entry is in the folder: the temporary file went by rename.
        QCOMPARE(QDir(home.file(QStringLiteral(".config/autostart"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("io.kolvex.KolvexIpfs.desktop")});
        QVERIFY(removeAutostartEntry());
        QVERIFY(!QFile::exists(autostartEntryPath()));
        QVERIFY(removeAutostartEntry());
    }

    void unwritableFolderThrows()
    {
        TempHome home;
        // A file where the config folder should be: the entry cannot be written.
        QFile blocker(home.file(QStringLiteral(".config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        QVERIFY_THROWS_EXCEPTION(std::exception, writeAutostartEntry(QStringLiteral("/usr/bin/kolvex-ipfs")));
    }
};

QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "tst_autostart_entry.moc"
