/*
 * Converts date-times to and from text while keeping microseconds, which QDateTime cannot hold:
 * the value carries milliseconds and a separate field the 0..999 left over. Reading the clock and
 * parsing both split a microsecond count by 1000, and toText joins the parts so that parse can
 * read them back.
 */
#include "store/date_time.h"

#include <QRegularExpression>

#include <chrono>

namespace kolvex {

DateTime DateTime::now()
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    DateTime t;
    t.value = QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::LocalTime);
    t.microsecond = static_cast<int>(us % 1000);
    return t;
}

std::optional<DateTime> DateTime::parse(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // Groups that did not take part are empty and convert to 0, so a bare date means midnight.
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    QString fraction = m.captured(7);
    // Padding on the right makes ".5" 500000 microseconds, not 5; digits past the sixth are
    // dropped, not rounded.
    fraction = fraction.left(6).leftJustified(6, u'0');
    const int usec = fraction.toInt();
    const QTime time(hour, minute, second, usec / 1000);
    if (!time.isValid())
        return std::nullopt;
    DateTime t;
    t.microsecond = usec % 1000;
    if (m.captured(8).isEmpty()) {
        t.value = QDateTime(date, time, Qt::LocalTime);
    } else {
        t.value = QDateTime(date, time, Qt::UTC);
        if (!m.captured(9).isEmpty()) {
            // An offset is undone to reach UTC: 14:00+02:30 gives 9000 seconds, subtracted for
            // 11:30.
            const int offset = (m.captured(10).toInt() * 60 + m.captured(11).toInt()) * 60;
            t.value = t.value.addSecs(m.captured(9) == u"+" ? -offset : offset);
        }
    }
    return t;
}

QString DateTime::toText() const
{
    QString text = value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microsecond != 0)
        text += QStringLiteral("%1").arg(microsecond, 3, 10, QLatin1Char('0'));
    if (value.timeSpec() == Qt::UTC)
        text += u'Z';
    return text;
}

}  // namespace kolvex
