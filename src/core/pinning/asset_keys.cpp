/*
 * Builds owner keys by putting a prefix before the id, and takes the id back by cutting the same
 * prefix off.
 */
#include "pinning/asset_keys.h"

#include <optional>

namespace kolvex {

QString setOwnerKey(const QString &setId)
{
    return kSetKeyPrefix.toString() + setId;
}

QString variantOwnerKey(const QString &variantId)
{
    return kVariantKeyPrefix.toString() + variantId;
}

QString itemOwnerKey(const QString &itemId)
{
    return kItemKeyPrefix.toString() + itemId;
}

namespace {
std::optional<QString> idAfter(QStringView prefix, const QString &ownerKey)
{
    // The match is case-sensitive: "item:42" gives "42" for the item prefix and none for the
    // variant one. A bare "item:" gives an empty id, not none.
    if (!ownerKey.startsWith(prefix))
        return std::nullopt;
    return ownerKey.mid(prefix.size());
}
}  // namespace

std::optional<QString> itemIdOfOwnerKey(const QString &ownerKey)
{
    return idAfter(kItemKeyPrefix, ownerKey);
}

std::optional<QString> variantIdOfOwnerKey(const QString &ownerKey)
{
    return idAfter(kVariantKeyPrefix, ownerKey);
}

}  // namespace kolvex
