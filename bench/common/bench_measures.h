#pragma once

// Measures the dashboard benchmarks share: thread CPU time, the median, this process's memory,
// and an item of the visual tree found by name.

#include <QByteArray>
#include <QFile>
#include <QPair>
#include <QQuickItem>
#include <QString>

#include <algorithm>
#include <ctime>

namespace kolvex::bench {

// CPU time of this thread, in ms: on a shared machine the wall clock also counts other
// processes' turns, while this counts only the work measured (it runs on this thread alone).
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

template<typename Values>
double median(Values values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// VmRSS and VmHWM of this process, in MB; -1 where unknown.
inline QPair<double, double> residentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = -1, hwm = -1;
    if (!status.open(QIODevice::ReadOnly))
        return {rss, hwm};
    for (const QByteArray &line : status.readAll().split('\n')) {
        const auto kb = [&] { return line.simplified().split(' ').value(1).toDouble() / 1024.0; };
        if (line.startsWith("VmRSS:"))
            rss = kb();
        else if (line.startsWith("VmHWM:"))
            hwm = kb();
    }
    return {rss, hwm};
}

// Searches the visual tree (list delegates have no QObject parent).
inline QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

}  // namespace kolvex::bench
