// Cold start of the real app (build/bin/kolvex-ipfs) to the first rendered frame of its login
// screen, offscreen, median of 5 starts. Each start gets a fresh HOME (no database, no settings,
// no remembered sign-in), so every one is a first start; the program's files stay in the page
// cache between starts, as they do when a user opens the app a second time after boot.
//
// The app logs "[App] login screen shown" from the window's frameSwapped of the first frame that
// drew the login screen (src/app/screen_log.cpp); the time is from just before the process is
// started to that line on its stdout. No peer is needed: the emulator variables point at a closed
// loopback port and PATH holds no IPFS daemon, so nothing leaves the machine.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kStarts = 5;
constexpr double kGoalSeconds = 0.5;
const QByteArray kFirstFrameLine = "[App] login screen shown";

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(message));
    std::exit(1);
}

// Starts the app in a process group of its own and stops the whole group, whatever it started.
class AppProcess {
public:
    explicit AppProcess(const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
    }
    ~AppProcess() { stop(); }

    // Seconds from start to the line, or a negative value when it did not come within timeoutMs.
    double startAndWaitFor(const QString &program, const QByteArray &line, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        m_process.start(program, {});
        if (!m_process.waitForStarted(timeoutMs))
            return -1;
        while (t.elapsed() < timeoutMs) {
            // Line by line: the figure is the moment the line arrives, not the end of a read.
            if (m_process.canReadLine() || m_process.waitForReadyRead(int(timeoutMs - t.elapsed()))) {
                while (m_process.canReadLine()) {
                    const QByteArray got = m_process.readLine();
                    m_output += got;
                    if (got.contains(line))
                        return t.nsecsElapsed() / 1e9;
                }
            } else if (m_process.state() == QProcess::NotRunning) {
                m_output += m_process.readAll();
                return -1;
            }
        }
        return -1;
    }

    QByteArray output() const { return m_output; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const pid_t group = pid_t(m_process.processId());
        ::kill(-group, SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            ::kill(-group, SIGKILL);
            m_process.waitForFinished(5000);
        }
        // Anything the app left in its group.
        ::kill(-group, SIGKILL);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/kolvex-ipfs");
    if (!QFileInfo::exists(program))
        die(program + QStringLiteral(" is not built"));
    QTemporaryDir emptyBin;

    std::vector<double> seconds;
    for (int i = 0; i < kStarts; ++i) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("USERPROFILE"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.remove(QStringLiteral("XDG_CACHE_HOME"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PATH"), emptyBin.path());
        // No keyring: nothing remembered, and the user's own is never touched.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/kolvex-bench-bus"));
        env.insert(QStringLiteral("FIRESTORE_EMULATOR_HOST"), QStringLiteral("127.0.0.1:1"));
        env.insert(QStringLiteral("FIREBASE_AUTH_EMULATOR_HOST"), QStringLiteral("127.0.0.1:1"));
        AppProcess run(env);
        const double s = run.startAndWaitFor(program, kFirstFrameLine, 30000);
        if (s < 0)
            die(QStringLiteral("start %1: no first frame of the login screen within 30 s; the app said:\n%2")
                    .arg(i + 1)
                    .arg(QString::fromUtf8(run.output())));
        run.stop();
        seconds.push_back(s);
        std::printf("  start %d   %.3f s\n", i + 1, s);
    }
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("Cold start of kolvex-ipfs to the first frame of the login screen, offscreen, fresh HOME each\n");
    std::printf("  median %.3f s, fastest %.3f s, slowest %.3f s\n", median, sorted.front(), sorted.back());
    std::printf("[goal] cold start to the first frame of the login screen | %.3f s median of %d | <= %.1f s | %s\n",
                median, kStarts, kGoalSeconds, median <= kGoalSeconds ? "met" : "MISSED");
    return 0;
}
