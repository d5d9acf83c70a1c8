#pragma once
// What the benchmarks that drive the real app share: failing with the app's last log lines, and
// the fixture scripts (emulators, nginx) that start and stop around a run.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>

#include "app_session.h"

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

}  // namespace kolvex::bench
