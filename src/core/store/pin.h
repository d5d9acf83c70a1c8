#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

#include "store/date_time.h"

namespace kolvex {

enum class PinStatus { pending, pinned, error };

QString pinStatusName(PinStatus status);

// Where a pinned row's bytes came from: the asset's CDN address, or the IPFS network by CID
// (from peers, when the CDN could not give the right bytes). unknown: not pinned, or pinned
// before the app kept this.
enum class PinSource { unknown, cdn, network };

// "cdn", "network"; empty for unknown.
QString pinSourceName(PinSource source);
PinSource pinSourceOf(QStringView name);

// One row of pins. Immutable by convention: copied, never edited in place.
struct Pin {
    QString nftId;
    QString assetUrl;
    QString cid;
    std::optional<DateTime> pinnedAt;
    PinStatus status = PinStatus::pending;
    std::optional<QString> errorMessage;
    PinSource source = PinSource::unknown;
    // Of a row pinned from the network: why the CDN's copy was not used ("HTTP 404").
    std::optional<QString> sourceNote;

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
