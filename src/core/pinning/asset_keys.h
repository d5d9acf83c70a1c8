#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kolvex {

// Owner keys name who an asset belongs to; the id follows the prefix unchanged.
inline constexpr QStringView kSetKeyPrefix = u"set:";
inline constexpr QStringView kVariantKeyPrefix = u"variant:";
inline constexpr QStringView kItemKeyPrefix = u"item:";

QString setOwnerKey(const QString &setId);
QString variantOwnerKey(const QString &variantId);
QString itemOwnerKey(const QString &itemId);

// The id after a known prefix, or none when the key has another prefix.
std::optional<QString> itemIdOfOwnerKey(const QString &ownerKey);
std::optional<QString> variantIdOfOwnerKey(const QString &ownerKey);

}  // namespace kolvex
