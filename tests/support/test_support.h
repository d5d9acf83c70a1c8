#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

#include <functional>
#include <memory>

namespace kolvex::test {

// The User-Agent of the tests' own requests to a daemon: a daemon refuses Qt's default
// "Mozilla/5.0" on POST as a browser's.
inline constexpr char kTestUserAgent[] = "kolvex-ipfs/test";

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

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freePort();

// The process listening on this TCP port of this machine (Linux /proc), 0 when none is found.
qint64 listeningPid(quint16 port);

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
    QString output() const { return m_output; }

private:
    std::unique_ptr<QProcess> m_process;
    QString m_output;
};

// A Node peer from tests/peers/ (script relative to that folder) on an ephemeral port; a peer
// that does not start ends the test run.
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

}  // namespace kolvex::test
