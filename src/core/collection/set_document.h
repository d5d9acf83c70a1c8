#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

#include "firebase/firestore/document_snapshot.h"

namespace kolvex {

// The conversions below read a document map by the typing rules of the collection: a key
// that is missing or null is absent; a present value of the wrong type throws
// DocumentFormatError (collection/document_format_error.h), which fails the whole snapshot.

struct ContentFront {
    std::optional<QString> imageUrl;
    std::optional<QString> imageCid;
    std::optional<QString> backgroundImageUrl;
    std::optional<QString> backgroundImageCid;

    bool operator==(const ContentFront &) const = default;

    static ContentFront fromMap(const nlohmann::ordered_json &map);
};

struct VariantDocument {
    QString variantId;
    QString title;
    std::optional<QString> imageUrl;
    std::optional<QString> imageCid;

    bool operator==(const VariantDocument &) const = default;

    static VariantDocument fromMap(const nlohmann::ordered_json &map);
};

struct ItemDocument {
    QString itemId;
    QString title;
    QList<ContentFront> contentFront;
    // Stored whole and uninterpreted (key order kept); searched for URL/CID pairs when pinning.
    std::optional<nlohmann::ordered_json> contentBack;
    std::optional<nlohmann::ordered_json> variantContentBack;

    bool operator==(const ItemDocument &) const = default;

    static ItemDocument fromMap(const nlohmann::ordered_json &map);
};

struct SetDocument {
    QString id;
    QString title;
    std::optional<QString> imageUrl;
    std::optional<QString> imageCid;
    QList<VariantDocument> variants;
    QList<ItemDocument> items;

    bool operator==(const SetDocument &) const = default;

    static SetDocument fromSnapshot(const DocumentSnapshot &document);
};

}  // namespace kolvex
