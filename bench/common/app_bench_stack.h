#pragma once
// What the benchmarks that drive the real app share: failing with the app's last log lines, the
// app's log sent to a file, and the fixture scripts and peers (emulators, nginx, the platform API)
// that start and stop around a run.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "app_session.h"
#include "config/deployment_settings.h"
#include "test_support.h"
#include "util/logging.h"

namespace kolvex::bench {

// Thrown by die(): the stack unwinds, so every process started here is stopped on the way out.
struct BenchFailure {};

// The benchmark's name and the app's log file, for die()'s report.
inline QString g_benchName;
inline QString g_logPath;

[[noreturn]] inline void die(const QString &message)
{
    const QByteArray name = g_benchName.toUtf8();
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", name.constData(), qPrintable(message));
    QFile log(g_logPath);
    if (!g_logPath.isEmpty() && log.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = log.readAll().split('\n');
        std::fprintf(stderr, "%s: the app's last log lines:\n", name.constData());
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 40); i < lines.size(); ++i)
            std::fprintf(stderr, "  %s\n", lines[i].constData());
    }
    std::fflush(stderr);
    throw BenchFailure{};
}

// A fixture script (start STATE [args] / stop STATE) whose stop runs when this goes away.
class ScriptService {
public:
    ScriptService(QString script, QString state, const QStringList &extra)
        : m_script(std::move(script)), m_state(std::move(state))
    {
        QProcess start;
        start.setProcessChannelMode(QProcess::MergedChannels);
        start.start(QStringLiteral("bash"), QStringList{m_script, QStringLiteral("start"), m_state} + extra);
        if (!start.waitForFinished(180000) || start.exitCode() != 0)
            die(m_script + QStringLiteral(" did not start: ") + QString::fromUtf8(start.readAll()));
        m_host = kolvex::test::readFile(m_state + QStringLiteral("/host"));
    }
    ~ScriptService() { QProcess::execute(QStringLiteral("bash"), {m_script, QStringLiteral("stop"), m_state}); }
    QString host() const { return m_host; }

private:
    QString m_script;
    QString m_state;
    QString m_host;
};

// The source tree: KOLVEX_SOURCE_DIR from the environment, else the one this was built from.
inline QString sourceDir()
{
    return qEnvironmentVariable("KOLVEX_SOURCE_DIR", QStringLiteral(KOLVEX_SOURCE_DIR));
}

// Points the app at this source tree and build, and sends its log lines (it prints them on
// stdout, as for a user) into a file in state, for die(). Returns a stream on the real stdout for
// the figures.
inline FILE *redirectAppLog(const QTemporaryDir &state)
{
    qputenv("KOLVEX_SOURCE_DIR", sourceDir().toUtf8());
    qputenv("KOLVEX_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    g_logPath = state.filePath(QStringLiteral("app.log"));
    std::fflush(stdout);
    FILE *out = fdopen(::dup(STDOUT_FILENO), "w");
    if (!out || !std::freopen(qPrintable(g_logPath), "w", stdout))
        die(QStringLiteral("cannot redirect the app's log"));
    installLogHandler();
    return out;
}

// What the app signs in against: the Firestore and Auth emulators and the platform API peer,
// stopped in reverse order when this goes away.
struct SignInPeers {
    explicit SignInPeers(const QTemporaryDir &state)
        : firestore(sourceDir() + QStringLiteral("/tests/integration/firestore/firestore_emulator.sh"),
                    state.filePath(QStringLiteral("firestore")), {}),
          auth(sourceDir() + QStringLiteral("/tests/integration/auth/auth_emulator.sh"), state.filePath(QStringLiteral("auth")),
               {sourceDir()}),
          platformApi(QStringLiteral("platform_api/platform_api_peer.mjs"),
                      QStringList{QStringLiteral("--google-client-id"), config::deploymentSettings().googleOAuth.clientId})
    {
    }
    ScriptService firestore;
    ScriptService auth;
    test::NodePeer platformApi;
};

}  // namespace kolvex::bench
