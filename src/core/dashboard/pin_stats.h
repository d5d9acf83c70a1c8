#pragma once

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include "store/pin.h"

namespace kolvex {

// The state of one group of asset rows, as its status chip shows it.
enum class GroupStatus { queued, errors, pinned, pinning, partial };

// Figures of one group of asset rows. inFlightPending counts the pending rows whose pin key is in
// flight, so the figures can be adjusted row by row when one row or one key changes.
struct PinStats {
    int totalCount = 0;
    int pinnedCount = 0;
    int errorCount = 0;
    int inFlightPending = 0;

    bool anyInFlight() const { return inFlightPending > 0; }
    GroupStatus status() const;
    // "Queued", "Errors", "Pinned", "Pinning" or "Partial", translated.
    QString statusLabel() const;
    // pinned / total, 0 for an empty group.
    double progress() const;
    // "{pinned}/{total}"
    QString counterText() const;

    bool operator==(const PinStats &) const = default;
};

struct StatusColors {
    QColor background;
    QColor foreground;
};

PinStats statsForPins(const QList<Pin> &pins, const QSet<QString> &inFlightKeys);
// Adds (sign 1) or removes (sign -1) one row's share of the figures.
void addPinToStats(PinStats &stats, const Pin &pin, bool inFlight, int sign = 1);

QString groupStatusLabel(GroupStatus status);
StatusColors statusColors(GroupStatus status);
// KolStatusIcon kind of a group: "pinned", "pinning", "error" or "queued".
QString statusKind(GroupStatus status);

// The look of one asset row.
struct AssetLook {
    QString kind;   // "error", "pinned", "pinning", "queued"
    QString label;  // "error", "pinned", "pinning…", "queued", translated
    QColor color;
};
AssetLook assetLook(PinStatus status, bool inFlight);

// First characters of the first two words of the trimmed title, upper-cased.
QString itemInitials(const QString &title);
// Last path segment (percent-decoded) of the URL, or the whole URL when it has no path segment.
QString assetFileName(const QString &assetUrl);
// Last path segment for searching, empty when the URL has no path segment.
QString searchFileName(const QString &assetUrl);
// A CID of at most 16 characters whole; else its first 8, "…" and its last 6.
QString truncatedCid(const QString &cid);
// "{percent}% replicated" with one decimal, a tie rounded away from zero, except that it reads
// 100.0 only when every row is pinned (a near-complete count reads 99.9).
QString percentText(qint64 pinned, qint64 total);
QString percentReplicatedText(qint64 pinned, qint64 total);

}  // namespace kolvex
