#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>

#include "store/pin.h"

namespace kolvex {

// An asset as a log line names it: its owner key and its address without user info, query or
// fragment (a signed address carries its token there).
QString loggedAsset(const QString &ownerKey, const QString &url);

// A failure text with the same parts taken out of every address in it.
QString loggedReason(const QString &text);

// The log lines of one long run (Pin All, verify, export), so the log explains what the toast
// and the banner sum up: its start, each failure with the asset and the reason, and its end with
// its counts and the time it took. Start and end are info lines, failures warnings.
class RunLog {
public:
    using Category = const QLoggingCategory &(*)();

    // name: what the lines start with ("Pin All").
    RunLog(Category category, QString name);

    // "{name} started: {detail}", or "{name} started" without one; starts the clock.
    void started(const QString &detail = {});
    // "{name}: {asset}: {reason}"
    void failed(const QString &ownerKey, const QString &url, const QString &reason);
    // "{name} {outcome}: {counts}, in {seconds} s" (to the hundredth), outcome being "ended", "cancelled", "stopped
    // ({why})" and the like.
    void ended(const QString &outcome, const QString &counts);

private:
    Category m_category;
    QString m_name;
    QElapsedTimer m_clock;
};

// Pin All's figures for its last line.
struct PinAllCounts {
    int pinned = 0;
    int failed = 0;
    int rows = 0;  // the pending rows the run took on

    // One attempted row; total: the run's rows as its event counts them.
    void note(PinStatus status, int total);
    // "3 pinned, 1 failed, 2 left of 6"
    QString text() const;
};

}  // namespace kolvex
