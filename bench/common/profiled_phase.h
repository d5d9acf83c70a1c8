#pragma once

// One phase of a benchmark recorded under a profiler, the one KOLVEX_PROFILE_PHASE names:
// - under valgrind --tool=callgrind --instr-atstart=no, its instructions are counted;
// - under perf record --control=fifo:CTL,ACK -D -1 (started disabled), with
//   KOLVEX_PERF_CONTROL=CTL,ACK, its samples are taken and the run goes on to the end.

#include <QFile>
#include <QString>
#include <QStringList>

#include <valgrind/callgrind.h>

#include "app_bench_stack.h"

namespace kolvex::bench {

class ProfiledPhase {
public:
    explicit ProfiledPhase(const QString &defaultPhase = {})
        : m_phase(qEnvironmentVariable("KOLVEX_PROFILE_PHASE", defaultPhase)),
          m_perfFifos(qEnvironmentVariable("KOLVEX_PERF_CONTROL").split(u',', Qt::SkipEmptyParts))
    {
    }

    void start(const char *phase) const
    {
        if (m_phase != QLatin1String(phase))
            return;
        perfSay("enable\n");
        CALLGRIND_START_INSTRUMENTATION;
    }

    // True when the run should end here: under valgrind, once its phase is recorded (the rest
    // would take long there).
    bool stop(const char *phase) const
    {
        if (m_phase != QLatin1String(phase))
            return false;
        CALLGRIND_STOP_INSTRUMENTATION;
        perfSay("disable\n");
        return RUNNING_ON_VALGRIND;
    }

private:
    void perfSay(const char *command) const
    {
        if (m_perfFifos.size() != 2)
            return;
        QFile ctl(m_perfFifos.at(0)), ack(m_perfFifos.at(1));
        if (!ctl.open(QIODevice::WriteOnly) || !ack.open(QIODevice::ReadOnly))
            die(QStringLiteral("cannot open the perf control fifos"));
        ctl.write(command);
        ctl.flush();
        ack.readLine();  // perf's "ack": the change took effect
    }

    QString m_phase;
    QStringList m_perfFifos;
};

}  // namespace kolvex::bench
