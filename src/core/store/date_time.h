#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kolvex {

// A date-time with microseconds, as stored in pinned_at.
struct DateTime {
    QDateTime value;       // to the millisecond; local time, or UTC when read with a zone
    int microsecond = 0;   // 0..999, below value's millisecond

    // The current local time, to the microsecond.
    static DateTime now();
    // ISO-8601 ("2024-03-05T14:07:09.123", a space for T, an optional fraction and zone).
    static std::optional<DateTime> parse(const QString &text);
    // "yyyy-MM-ddTHH:mm:ss.mmm" and three more digits only when microseconds are not zero;
    // "Z" follows for a UTC value.
    QString toText() const;

    bool operator==(const DateTime &other) const
    {
        return value == other.value && value.timeSpec() == other.value.timeSpec() && microsecond == other.microsecond;
    }
};

}  // namespace kolvex
