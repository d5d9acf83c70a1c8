#include "dashboard/pin_stats.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUrl>

namespace kolvex {

namespace {
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}
}  // namespace

GroupStatus PinStats::status() const
{
    if (totalCount == 0)
        return GroupStatus::queued;
    if (errorCount > 0)
        return GroupStatus::errors;
    if (pinnedCount == totalCount)
        return GroupStatus::pinned;
    if (anyInFlight())
        return GroupStatus::pinning;
    if (pinnedCount > 0)
        return GroupStatus::partial;
    return GroupStatus::queued;
}

QString PinStats::statusLabel() const
{
    return groupStatusLabel(status());
}

QString groupStatusLabel(GroupStatus status)
{
    switch (status) {
    case GroupStatus::errors: return QCoreApplication::translate("PinStatus", "Errors");
    case GroupStatus::pinned: return QCoreApplication::translate("PinStatus", "Pinned");
    case GroupStatus::pinning: return QCoreApplication::translate("PinStatus", "Pinning");
    case GroupStatus::partial: return QCoreApplication::translate("PinStatus", "Partial");
    case GroupStatus::queued: break;
    }
    return QCoreApplication::translate("PinStatus", "Queued");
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

StatusColors statusColors(GroupStatus status)
{
    switch (status) {
    case GroupStatus::pinned: return {argb(0xFFE5F5EC), argb(0xFF0C784D)};
    case GroupStatus::errors: return {argb(0xFFFBE6E6), argb(0xFFC72A2A)};
    case GroupStatus::pinning:
    case GroupStatus::partial: return {argb(0xFFE1ECF9), argb(0xFF1E68C4)};
    case GroupStatus::queued: break;
    }
    return {argb(0xFFECE9E4), argb(0xFF6B6778)};
}

QString statusKind(GroupStatus status)
{
    switch (status) {
    case GroupStatus::pinned: return QStringLiteral("pinned");
    case GroupStatus::pinning: return QStringLiteral("pinning");
    case GroupStatus::errors: return QStringLiteral("error");
    case GroupStatus::partial:
    case GroupStatus::queued: break;
    }
    return QStringLiteral("queued");
}

AssetLook assetLook(PinStatus status, bool inFlight)
{
    switch (status) {
    case PinStatus::error:
        return {QStringLiteral("error"), QCoreApplication::translate("PinStatus", "error"), argb(0xFFC72A2A)};
    case PinStatus::pinned:
        return {QStringLiteral("pinned"), QCoreApplication::translate("PinStatus", "pinned"), argb(0xFF0C784D)};
    case PinStatus::pending:
        break;
    }
    if (inFlight)
        return {QStringLiteral("pinning"), QCoreApplication::translate("PinStatus", "pinning…"), argb(0xFF1E68C4)};
    return {QStringLiteral("queued"), QCoreApplication::translate("PinStatus", "queued"), argb(0xFF6B6778)};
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
        return QLocale().toString(0.0, 'f', 1);
    // Tenths of a percent, rounded half away from zero, in integers so 6.25 stays a tie; but
    // never 100.0 while a row is not pinned (1999 of 2000 reads 99.9, not 100.0).
    qint64 tenths = (2000 * pinned + total) / (2 * total);
    if (tenths == 1000 && pinned < total)
        tenths = 999;
    return QLocale().toString(double(tenths) / 10.0, 'f', 1);
}

QString percentReplicatedText(qint64 pinned, qint64 total)
{
    //: The share of the collection's assets pinned on this computer; %1 is "42.9"
    return QCoreApplication::translate("PinStats", "%1% replicated").arg(percentText(pinned, total));
}

}  // namespace kolvex
