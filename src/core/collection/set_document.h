#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kolvex {

struct ContentFront {
    std::optional<QString> imageUrl;
    std::optional<QString> imageCid;
    std::optional<QString> backgroundImageUrl;
    std::optional<QString> backgroundImageCid;

    bool operator==(const ContentFront &) const = default;
};

struct VariantDocument {
    QString variantId;
    QString title;
    std::optional<QString> imageUrl;
    std::optional<QString> imageCid;

    bool operator==(const VariantDocument &) const = default;
};

struct ItemDocument {
    QString itemId;
    QString title;
    QList<ContentFront> contentFront;
    // Stored whole and uninterpreted (key order kept); searched for URL/CID pairs when pinning.
    std::optional<nlohmann::ordered_json> contentBack;
    std::optional<nlohmann::ordered_json> variantContentBack;

    bool operator==(const ItemDocument &) const = default;
};

struct SetDocument {
    QString id;
    QString title;
    std::optional<QString> imageUrl;
    std::optional<QString> imageCid;
    QList<VariantDocument> variants;
    QList<ItemDocument> items;

    bool operator==(const SetDocument &) const = default;
};

}  // namespace kolvex
