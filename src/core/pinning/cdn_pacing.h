#pragma once

#include <QByteArray>
#include <QDateTime>

#include <algorithm>
#include <optional>
#include <QHash>
#include <QString>

#include <chrono>

#include "net/http.h"

namespace kolvex {

// How many downloads of one Pin All run go to each CDN host at once. A host starts at the most
// (six, as browsers keep per host); an answer that says it is busy (429, 503) halves its share
// and pauses it for its Retry-After (or a second), a time-out halves it too, and every clean
// answer gives one back. Plain data: the run and its downloads share it.
class CdnPacing {
public:
    static constexpr int kMostPerHost = 6;
    // Longest pause a Retry-After may ask for; a longer one is cut to this.
    static constexpr std::chrono::seconds kLongestPause{60};

    explicit CdnPacing(int mostPerHost = kMostPerHost) : m_most(std::max(1, mostPerHost)) {}

    int limit(const QString &host) const { return m_hosts.value(host).limit.value_or(m_most); }
    int inFlight(const QString &host) const { return m_hosts.value(host).inFlight; }
    bool mayStart(const QString &host) const { return inFlight(host) < limit(host); }
    // Time until the host's pause ends, from now; zero when it is not paused.
    std::chrono::milliseconds pauseLeft(const QString &host, const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    void started(const QString &host) { ++m_hosts[host].inFlight; }
    // A download ended with this response; gives whether the host said it is busy (worth a retry
    // once the pause is over).
    bool finished(const QString &host, const net::Response &response,
                  const QDateTime &now = QDateTime::currentDateTimeUtc());

    // A Retry-After value (delay-seconds or an HTTP date) as a wait from now, cut to
    // kLongestPause; none when it says nothing usable.
    static std::optional<std::chrono::milliseconds> retryAfter(const QByteArray &value,
                                                                const QDateTime &now = QDateTime::currentDateTimeUtc());

private:
    struct Host {
        std::optional<int> limit;
        int inFlight = 0;
        QDateTime pausedUntil;
    };
    int m_most;
    QHash<QString, Host> m_hosts;
};

}  // namespace kolvex
