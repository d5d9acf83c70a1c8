/*
 * Gathers the CID and URL pairs of an item's pictures, from the typed fronts by field and from
 * free-form JSON by key suffix. The JSON walk starts from a key ending in Cid or Cids, looks up
 * the sibling with the same stem ending in Url or Urls, and appends to one list shared by the
 * recursion, so results keep the map's order. Partners that are missing or empty are passed over,
 * while a wrong element in a paired list throws and the pairs gathered by that call are lost.
 */
#include "pinning/asset_extraction.h"

#include "pinning/asset_keys.h"

#include <string_view>

namespace kolvex {
namespace {

using Json = nlohmann::ordered_json;

// Throws the JSON library's type error unless the value is a text, so callers check the type
// first.
QString text(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

bool isNonEmptyText(const Json &value)
{
    return value.is_string() && !value.get_ref<const std::string &>().empty();
}

const Json *member(const Json &map, const std::string &key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

QString typeName(const Json &value)
{
    return QString::fromUtf8(value.type_name());
}

void walkPairLists(const Json &map, const std::string &cidsKey, const Json &cids, QList<UrlCidPair> &out)
{
    // Drops the four letters of "Cids": "imageCids" leaves "image" and looks for "imageUrls".
    const std::string urlsKey = cidsKey.substr(0, cidsKey.size() - 4) + "Urls";
    const Json *urls = member(map, urlsKey);
    if (!urls || !urls->is_array())
        return;
    // Lists of unequal length are paired up to the shorter one: 3 CIDs and 2 URLs visit positions
    // 0 and 1, and the third CID is not even type-checked.
    const std::size_t count = std::min(cids.size(), urls->size());
    for (std::size_t i = 0; i < count; ++i) {
        const Json &cid = cids[i];
        if (!cid.is_string())
            throw AssetTypeError(QStringLiteral("Element %1 of \"%2\" is a %3, not a text")
                                     .arg(i)
                                     .arg(QString::fromStdString(cidsKey), typeName(cid)));
        // Skips before the URL is looked at, so a non-text URL beside an empty CID does not throw.
        if (cid.get_ref<const std::string &>().empty())
            continue;
        const Json &url = (*urls)[i];
        if (!url.is_string())
            throw AssetTypeError(QStringLiteral("Element %1 of \"%2\" is a %3, not a text")
                                     .arg(i)
                                     .arg(QString::fromStdString(urlsKey), typeName(url)));
        if (!url.get_ref<const std::string &>().empty())
            out.append({text(cid), text(url)});
    }
}

void walkMap(const Json &map, QList<UrlCidPair> &out)
{
    for (const auto &[key, value] : map.items()) {
        // Tested before the suffixes, so an object under a key ending in Cid is walked, not
        // paired. Objects inside arrays are not entered.
        if (value.is_object()) {
            walkMap(value, out);
            continue;
        }
        const std::string_view k(key);
        if (k.ends_with("Cid")) {
            if (!isNonEmptyText(value))
                continue;
            const Json *url = member(map, key.substr(0, key.size() - 3) + "Url");
            if (url && isNonEmptyText(*url))
                out.append({text(value), text(*url)});
        } else if (k.ends_with("Cids")) {
            if (value.is_array() && !value.empty())
                walkPairLists(map, key, value, out);
        }
    }
}

}  // namespace

QList<FrontAsset> contentFrontAssets(const ItemDocument &item)
{
    const QString owner = itemOwnerKey(item.itemId);
    QList<FrontAsset> assets;
    for (const ContentFront &front : item.contentFront) {
        if (front.imageUrl && front.imageCid)
            assets.append({*front.imageCid, owner, *front.imageUrl});
        if (front.backgroundImageUrl && front.backgroundImageCid)
            assets.append({*front.backgroundImageCid, owner, *front.backgroundImageUrl});
    }
    return assets;
}

QList<UrlCidPair> extractUrlCidPairs(const nlohmann::ordered_json &map)
{
    QList<UrlCidPair> pairs;
    if (map.is_object())
        walkMap(map, pairs);
    return pairs;
}

}  // namespace kolvex
