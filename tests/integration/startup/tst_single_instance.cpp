// The one-instance guard across real processes: each launch is a single-instance-host process that
// takes the guard exactly as the app's main does.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include "startup/single_instance.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

// One launch of the helper on dataDir.
class Launch {
public:
    Launch(const QString &dataDir, const QStringList &arguments = {}, const QStringList &env = {})
        : m_process(binPath(QStringLiteral("single-instance-host")), QStringList{dataDir} + arguments, env)
    {
    }

    // The role it reported ("" when it reported none in time).
    QString role()
    {
        if (!m_process.waitForOutput(QStringLiteral("role "), 15000))
            return {};
        return m_process.output().section(QStringLiteral("role "), 1).section(u'\n', 0, 0).trimmed();
    }

    // Waits for the process to end; its exit code, or -1 when it is still running or crashed.
    int exitCode()
    {
        if (!waitUntil([&] { return m_process.process().state() == QProcess::NotRunning; }, 15000))
            return -1;
        return m_process.process().exitStatus() == QProcess::NormalExit ? m_process.process().exitCode() : -1;
    }

    bool running() { return m_process.process().state() == QProcess::Running; }
    qint64 pid() { return m_process.process().processId(); }
    QString output() const { return m_process.output(); }
    bool waitForOutput(const QString &text) { return m_process.waitForOutput(text, 10000); }

private:
    ChildProcess m_process;
};

QString activatedLine(const QStringList &arguments)
{
    return QStringLiteral("activated ") +
           QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact));
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void laterLaunchHandsItsArgumentsToTheFirst_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("plain") << QStringList{"--show", "collection"};
        QTest::newRow("spaces, quotes, non-ASCII") << QStringList{"a b", "\"quoted\"", "sammlung-ü", ""};
    }

    void laterLaunchHandsItsArgumentsToTheFirst()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir home;
        const QString dir = home.filePath(".kolvex-ipfs");
        Launch first(dir);
        QCOMPARE(first.role(), QStringLiteral("primary"));
        QVERIFY(QFile::exists(dir + "/instance.lock"));

        Launch second(dir, arguments);
        QCOMPARE(second.role(), QStringLiteral("secondary"));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(first.waitForOutput(activatedLine(arguments)), qPrintable(first.output()));

        // And again: the first keeps serving while it runs.
        Launch third(dir, {"again"});
        QCOMPARE(third.role(), QStringLiteral("secondary"));
        QVERIFY(first.waitForOutput(activatedLine({"again"})));
        QVERIFY(first.running());
    }

    void lockOfAKilledInstanceIsTakenOver()
    {
        QTemporaryDir home;
        const QString dir = home.filePath(".kolvex-ipfs");
        {
            Launch crashed(dir);
            QCOMPARE(crashed.role(), QStringLiteral("primary"));
            QCOMPARE(::kill(pid_t(crashed.pid()), SIGKILL), 0);
            QCOMPARE(crashed.exitCode(), -1);
        }
        // SIGKILL ran no clean-up: the lock file (and the socket file) stay behind.
        QVERIFY(QFile::exists(dir + "/instance.lock"));

        Launch next(dir);
        QCOMPARE(next.role(), QStringLiteral("primary"));
        Launch later(dir, {"after-crash"});
        QCOMPARE(later.role(), QStringLiteral("secondary"));
        QVERIFY(next.waitForOutput(activatedLine({"after-crash"})));
    }

    void eachDataDirectoryHasItsOwnInstance_data()
    {
        QTest::addColumn<bool>("sameDirectory");
        QTest::addColumn<QString>("expected");
        QTest::newRow("another HOME") << false << "primary";
        QTest::newRow("the same HOME through a symbolic link") << true << "secondary";
    }

    void eachDataDirectoryHasItsOwnInstance()
    {
        QFETCH(bool, sameDirectory);
        QFETCH(QString, expected);
        QTemporaryDir home, other;
        const QString dir = home.filePath(".kolvex-ipfs");
        Launch first(dir);
        QCOMPARE(first.role(), QStringLiteral("primary"));
        QString secondDir = other.filePath(".kolvex-ipfs");
        if (sameDirectory) {
            QVERIFY(QFile::link(home.path(), other.filePath("linked-home")));
            secondDir = other.filePath("linked-home/.kolvex-ipfs");
        }
        Launch second(secondDir);
        QCOMPARE(second.role(), expected);
    }

    void holderThatDoesNotAnswer()
    {
        QTemporaryDir home;
        const QString dir = home.filePath(".kolvex-ipfs");
        Launch first(dir);
        QCOMPARE(first.role(), QStringLiteral("primary"));
        // A stopped process keeps its lock and its socket but answers nothing.
        QCOMPARE(::kill(pid_t(first.pid()), SIGSTOP), 0);
        Launch blocked(dir, {"x"}, {"SINGLE_INSTANCE_LIMIT_MS=800"});
        QCOMPARE(blocked.role(), QStringLiteral("unreachable"));
        QCOMPARE(blocked.exitCode(), 2);
        QVERIFY2(blocked.output().contains("error another instance holds"), qPrintable(blocked.output()));

        QCOMPARE(::kill(pid_t(first.pid()), SIGCONT), 0);
        Launch resumed(dir, {"y"});
        QCOMPARE(resumed.role(), QStringLiteral("secondary"));
        QVERIFY(first.waitForOutput(activatedLine({"y"})));
    }

    void unusableDirectoryRunsUnguarded()
    {
        QTemporaryDir home;
        QFile file(home.filePath("not-a-directory"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Launch launch(home.filePath("not-a-directory/.kolvex-ipfs"));
        QCOMPARE(launch.role(), QStringLiteral("unguarded"));
        QCOMPARE(launch.exitCode(), 2);
    }

    void inProcessPrimarySignalsHandOvers()
    {
        // The app's side of it: the primary's signal carries the arguments, through the event loop.
        QTemporaryDir home;
        const QString dir = home.filePath(".kolvex-ipfs");
        SingleInstance instance(dir);
        QCOMPARE(instance.claim({}), SingleInstance::Role::primary);
        QSignalSpy spy(&instance, &SingleInstance::activationRequested);
        Launch second(dir, {"--raise"});
        QVERIFY(waitUntil([&] { return !spy.isEmpty(); }));
        QCOMPARE(spy.first().first().toStringList(), QStringList{"--raise"});
        QCOMPARE(second.role(), QStringLiteral("secondary"));
        QCOMPARE(second.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
