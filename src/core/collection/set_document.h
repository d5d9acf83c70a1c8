#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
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

// An optional document map that copies share. The records are copied into every list and group
// the dashboard builds; a deep copy of each item's maps made those copies cost more than the
// rest of the grouping together. The map is never changed after conversion.
class SharedJsonMap {
public:
    SharedJsonMap() = default;
    SharedJsonMap(std::nullopt_t) {}
    SharedJsonMap(nlohmann::ordered_json value)
        : m_value(std::make_shared<const nlohmann::ordered_json>(std::move(value)))
    {
    }
    SharedJsonMap(std::optional<nlohmann::ordered_json> value)
    {
        if (value)
            m_value = std::make_shared<const nlohmann::ordered_json>(std::move(*value));
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    const nlohmann::ordered_json &operator*() const { return *m_value; }
    const nlohmann::ordered_json *operator->() const { return m_value.get(); }

    friend bool operator==(const SharedJsonMap &a, const SharedJsonMap &b)
    {
        if (a.m_value == b.m_value)
            return true;
        return a.m_value && b.m_value && *a.m_value == *b.m_value;
    }

private:
    std::shared_ptr<const nlohmann::ordered_json> m_value;
};

struct ItemDocument {
    QString itemId;
    QString title;
    QList<ContentFront> contentFront;
    // Stored whole and uninterpreted (key order kept); searched for URL/CID pairs when pinning.
    SharedJsonMap contentBack;
    SharedJsonMap variantContentBack;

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
