/*
 * Adapts each CDN host's share of parallel downloads to how the host answers. A caller counts a
 * download with started() and hands its response to finished(), which frees the place, moves the
 * limit and may set a pause. Nothing here waits: the caller has to ask mayStart() and sleep out
 * pauseLeft() itself.
 */
#include "pinning/cdn_pacing.h"

#include <QLocale>

namespace kolvex {

std::chrono::milliseconds CdnPacing::pauseLeft(const QString &host, const QDateTime &now) const
{
    // An unknown host yields a default entry, whose invalid time reads as not paused.
    const QDateTime until = m_hosts.value(host).pausedUntil;
    if (!until.isValid() || until <= now)
        return std::chrono::milliseconds{0};
    return std::chrono::milliseconds{now.msecsTo(until)};
}

std::optional<std::chrono::milliseconds> CdnPacing::retryAfter(const QByteArray &value, const QDateTime &now)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    std::chrono::milliseconds wait{0};
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (ok) {
        if (seconds < 0)
            return std::nullopt;
        // Cut while still in seconds, so a huge count cannot overflow when turned into
        // milliseconds.
        wait = std::chrono::seconds(std::min<qint64>(seconds, kLongestPause.count()));
    } else {
        // An IMF-fixdate ("Wed, 21 Oct 2015 07:28:00 GMT"), the form HTTP dates are sent in.
        QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        if (!at.isValid())
            return std::nullopt;
        // Parsing gives local time; this keeps the clock figures and reads them as UTC. A date
        // already past then becomes a zero wait.
        at.setTimeSpec(Qt::UTC);
        wait = std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(at)));
    }
    return std::min<std::chrono::milliseconds>(wait, kLongestPause);
}

bool CdnPacing::finished(const QString &host, const net::Response &response, const QDateTime &now)
{
    Host &h = m_hosts[host];
    h.inFlight = std::max(0, h.inFlight - 1);
    const int current = h.limit.value_or(m_most);
    const bool busy = response.answered() && (response.status == 429 || response.status == 503);
    const bool timedOut = response.outcome == net::Outcome::connectTimeout ||
                          response.outcome == net::Outcome::responseTimeout ||
                          response.outcome == net::Outcome::idleTimeout;
    // From 6, three bad answers in a row give 3, 1 and 1; clean ones then climb 2, 3 and so on up
    // to m_most. Other failures leave the limit alone.
    if (busy || timedOut)
        h.limit = std::max(1, current / 2);
    else if (response.succeeded())
        h.limit = std::min(m_most, current + 1);
    if (busy) {
        const auto wait = retryAfter(response.retryAfter, now).value_or(std::chrono::seconds(1));
        const QDateTime until = now.addMSecs(wait.count());
        // A pause is only ever lengthened: a one-second answer does not shorten a 30-second pause
        // set by a parallel download.
        if (!h.pausedUntil.isValid() || until > h.pausedUntil)
            h.pausedUntil = until;
    }
    return busy;
}

}  // namespace kolvex
