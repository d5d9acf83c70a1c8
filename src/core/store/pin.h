#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

#include "store/date_time.h"

namespace kolvex {

enum class PinStatus { pending, pinned, error };

QString pinStatusName(PinStatus status);

// One row of pins. Immutable by convention: copied, never edited in place.
struct Pin {
    QString nftId;
    QString assetUrl;
    QString cid;
    std::optional<DateTime> pinnedAt;
    PinStatus status = PinStatus::pending;
    std::optional<QString> errorMessage;

    // nftId + "|" + assetUrl: names the row as one text in memory.
    QString pinKey() const { return nftId + u'|' + assetUrl; }

    // Column name -> value, in column order; absent values are null.
    nlohmann::ordered_json toMap() const;
    // Throws on a missing or non-text nft_id, asset_url or cid; an unknown status reads as
    // pending and an unparsable pinned_at as none.
    static Pin fromMap(const nlohmann::ordered_json &row);

    bool operator==(const Pin &) const = default;
};

QString pinKey(const QString &nftId, const QString &assetUrl);

}  // namespace kolvex
