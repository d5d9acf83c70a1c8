#include "dashboard/pin_stats.h"

#include <QUrl>

namespace kolvex {

namespace {
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}
}  // namespace

QString PinStats::statusLabel() const
{
    if (totalCount == 0)
        return QStringLiteral("Queued");
    if (errorCount > 0)
        return QStringLiteral("Errors");
    if (pinnedCount == totalCount)
        return QStringLiteral("Pinned");
    if (anyInFlight())
        return QStringLiteral("Pinning");
    if (pinnedCount > 0)
        return QStringLiteral("Partial");
    return QStringLiteral("Queued");
}

double PinStats::progress() const
{
    return totalCount == 0 ? 0.0 : double(pinnedCount) / double(totalCount);
}

QString PinStats::counterText() const
{
    return QStringLiteral("%1/%2").arg(pinnedCount).arg(totalCount);
}

void addPinToStats(PinStats &stats, const Pin &pin, bool inFlight, int sign)
{
    stats.totalCount += sign;
    if (pin.status == PinStatus::pinned)
        stats.pinnedCount += sign;
    else if (pin.status == PinStatus::error)
        stats.errorCount += sign;
    else if (inFlight)
        stats.inFlightPending += sign;
}

PinStats statsForPins(const QList<Pin> &pins, const QSet<QString> &inFlightKeys)
{
    PinStats stats;
    for (const Pin &pin : pins) {
        const bool inFlight = pin.status == PinStatus::pending && !inFlightKeys.isEmpty()
                              && inFlightKeys.contains(pin.pinKey());
        addPinToStats(stats, pin, inFlight);
    }
    return stats;
}

StatusColors statusColors(const QString &statusLabel)
{
    if (statusLabel == u"Pinned")
        return {argb(0xFFE5F5EC), argb(0xFF0E8C5A)};
    if (statusLabel == u"Errors")
        return {argb(0xFFFBE6E6), argb(0xFFC72A2A)};
    if (statusLabel == u"Pinning" || statusLabel == u"Partial")
        return {argb(0xFFE1ECF9), argb(0xFF1E68C4)};
    return {argb(0xFFECE9E4), argb(0xFF8F8AA0)};
}

QString statusKindForLabel(const QString &statusLabel)
{
    if (statusLabel == u"Pinned")
        return QStringLiteral("pinned");
    if (statusLabel == u"Pinning")
        return QStringLiteral("pinning");
    if (statusLabel == u"Errors")
        return QStringLiteral("error");
    return QStringLiteral("queued");
}

AssetLook assetLook(PinStatus status, bool inFlight)
{
    switch (status) {
    case PinStatus::error:
        return {QStringLiteral("error"), QStringLiteral("error"), argb(0xFFC72A2A)};
    case PinStatus::pinned:
        return {QStringLiteral("pinned"), QStringLiteral("pinned"), argb(0xFF0E8C5A)};
    case PinStatus::pending:
        break;
    }
    if (inFlight)
        return {QStringLiteral("pinning"), QStringLiteral("pinning…"), argb(0xFF1E68C4)};
    return {QStringLiteral("queued"), QStringLiteral("queued"), argb(0xFF8F8AA0)};
}

QString itemInitials(const QString &title)
{
    const QStringList pieces = title.trimmed().split(u' ');
    QString initials;
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i) {
        if (!pieces[i].isEmpty())
            initials += pieces[i].left(1).toUpper();
    }
    return initials;
}

namespace {
// The last path segment when the URL parses and has at least one segment.
std::optional<QString> lastPathSegment(const QString &assetUrl)
{
    const QUrl url(assetUrl, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    // "/" alone has no segment; "/a/" ends in an empty one.
    if (path.isEmpty() || path == u"/")
        return std::nullopt;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString segment = path.mid(slash + 1);
    return QUrl::fromPercentEncoding(segment.toUtf8());
}
}  // namespace

QString assetFileName(const QString &assetUrl)
{
    return lastPathSegment(assetUrl).value_or(assetUrl);
}

QString searchFileName(const QString &assetUrl)
{
    return lastPathSegment(assetUrl).value_or(QString());
}

QString truncatedCid(const QString &cid)
{
    if (cid.size() <= 16)
        return cid;
    return cid.left(8) + u'…' + cid.right(6);
}

QString percentText(qint64 pinned, qint64 total)
{
    if (total <= 0 || pinned <= 0)
        return QStringLiteral("0.0");
    // Tenths of a percent, rounded half away from zero, in integers so 6.25 stays a tie; but
    // never 100.0 while a row is not pinned (1999 of 2000 reads 99.9, not 100.0).
    qint64 tenths = (2000 * pinned + total) / (2 * total);
    if (tenths == 1000 && pinned < total)
        tenths = 999;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

QString percentReplicatedText(qint64 pinned, qint64 total)
{
    return percentText(pinned, total) + QStringLiteral("% replicated");
}

}  // namespace kolvex
