#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include "collection/set_document.h"
#include "util/app_error.h"

namespace kolvex {

struct UrlCidPair {
    QString cid;
    QString url;

    bool operator==(const UrlCidPair &) const = default;
};

struct FrontAsset {
    QString cid;
    QString nftId;
    QString url;

    bool operator==(const FrontAsset &) const = default;
};

// A document shape that cannot be read as assets: a non-text element at a visited
// position of a Cids/Urls list pair.
class AssetTypeError : public AppError {
public:
    using AppError::AppError;
};

// The front image and front background image of every ContentFront of the item, in order,
// each only when both its URL and CID are present; all under "item:" + itemId.
QList<FrontAsset> contentFrontAssets(const ItemDocument &item);

// Every URL/CID pair of a contentBack-like map, walked in the map's own order: nested maps
// first, then "xCid"/"xUrl" texts and "xCids"/"xUrls" lists. Throws AssetTypeError for a
// non-text list element at a visited position; anything else that does not fit is skipped.
QList<UrlCidPair> extractUrlCidPairs(const nlohmann::ordered_json &map);

}  // namespace kolvex
