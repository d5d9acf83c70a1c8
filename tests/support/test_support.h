#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <QCoroTask>
#include <QEventLoop>

#include <cstdio>
#include <exception>
#include <optional>
#include <type_traits>

#include <functional>
#include <memory>

#include <unistd.h>

namespace kolvex::test {

// A temporary HOME for one test (HOME set, USERPROFILE removed), restored and deleted afterwards.
// The cached app database is closed on both ends so each test opens its own file.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldProfile;
    bool m_hadHome;
    bool m_hadProfile;
};

// Sets or unsets an environment variable for the current scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<QByteArray> &value);
    ~ScopedEnv();

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_had;
};

// A TCP port on 127.0.0.1 where nothing answers: a socket bound to it without listening is kept
// for the rest of the process, so a connection is refused and no other program (nor a port-0 bind)
// can take the port meanwhile. A peer a test starts binds port 0 itself (startPeer), and a port the
// app under test must be told uses AppPorts.
quint16 closedPort();

// Ports for a daemon the app under test starts on ports it chose (its config, as with the real
// daemon, so port 0 cannot apply). They come from below the kernel's ephemeral range, where no
// port-0 bind of a peer or a client socket lands, and each is held by a lock file in the temporary
// folder for this object's life, so two tests running at once (in any clone) never get the same one.
class AppPorts {
public:
    explicit AppPorts(int count = 3);
    ~AppPorts();
    AppPorts(const AppPorts &) = delete;
    AppPorts &operator=(const AppPorts &) = delete;
    quint16 at(int i) const { return m_ports.value(i); }
    // Whether every port could be reserved.
    bool ok() const;

private:
    int m_count;
    QList<quint16> m_ports;
    QList<int> m_locks;
};

// The process listening on this TCP port of this machine (Linux /proc), 0 when none is found.
qint64 listeningPid(quint16 port);

// The exit code of a test program that could not run for want of an independent peer (an
// implementation nobody here wrote, such as js-ipfs): ctest reports it as Skipped, not Passed
// (SKIP_RETURN_CODE, set on every test kolvex_add_qtest adds).
inline constexpr int kSkipExitCode = 77;

// For a test that needs an independent peer: true when it is present. When it is not, in CI
// (CI=true) the current test fails with why; elsewhere the program ends at once with kSkipExitCode,
// why on stderr.
bool requireIndependentPeer(bool present, const QString &why);

// Runs the event loop until the task finishes and returns its value; rethrows its exception.
// (QCoro::waitFor never returns when the task throws.)
template <typename T>
T wait(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Spins the event loop until pred() holds or timeoutMs passes; returns pred().
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 10000);

// build/bin/<name>
QString binPath(const QString &name);

// A helper process (a test peer) that is killed when the object goes away.
class ChildProcess {
public:
    ChildProcess(const QString &program, const QStringList &args, const QStringList &extraEnv = {});
    ~ChildProcess();
    QProcess &process() { return *m_process; }
    // Waits for a line containing text on stdout.
    bool waitForOutput(const QString &text, int timeoutMs = 10000);
    // Waits for a line matching line (its first capture a port number) until timeoutMs passes or
    // the process ends; the port, or 0.
    quint16 waitForPort(const QRegularExpression &line, int timeoutMs = 20000);
    QString output() const { return m_output; }

private:
    std::unique_ptr<QProcess> m_process;
    QString m_output;
};

// The line our test peers print once they serve: "[name] listening on 127.0.0.1:<port>".
QRegularExpression peerListeningLine();
// The daemon's (fake-kubo's, as Kubo's): "RPC API server listening on /ip4/127.0.0.1/tcp/<port>",
// and its gateway's "Gateway server listening on ...".
QRegularExpression kuboApiLine();
QRegularExpression kuboGatewayLine();

// A test peer started on port 0 and the port it bound, read from the line it prints (bounded
// wait); port 0 when it did not come, and then output() says why.
struct StartedPeer {
    std::unique_ptr<ChildProcess> process;
    quint16 port = 0;
    QString output() const { return process ? process->output() : QString(); }
};
StartedPeer startPeer(const QString &program, const QStringList &args, const QStringList &extraEnv = {},
                      const QRegularExpression &line = peerListeningLine(), int timeoutMs = 20000);

// A Node peer from tests/peers/ (script relative to that folder) on port 0; a peer that does not
// start ends the test run.
class NodePeer {
public:
    explicit NodePeer(const QString &script, const QStringList &extraArgs = {});
    quint16 port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    std::unique_ptr<ChildProcess> m_process;
    quint16 m_port = 0;
};

// The byte pattern of the shared CID vectors: byte i is (i * 31 + 7) mod 251.
QByteArray vectorBytes(qsizetype length);

// Everything written to this process's standard output while it lives (fd 1 is redirected to a
// temporary file and restored by text()/the destructor).
class StdoutCapture {
public:
    StdoutCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = ::dup(1);
        ::dup2(m_file.handle(), 1);
    }
    ~StdoutCapture() { restore(); }
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

}  // namespace kolvex::test
