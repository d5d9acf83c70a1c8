// Document maps → collection records. Absent = missing or null; a present value of the wrong
// type throws DocumentFormatError naming the key, so one bad value fails the whole snapshot.
// Timestamps, references, geo points and bytes are binary values in the tree: never text.
#include "collection/document_format_error.h"
#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "firebase/firestore/firestore_kinds.h"

namespace kolvex {
using nlohmann::ordered_json;

namespace {

const char *typeName(const ordered_json &value)
{
    switch (value.type()) {
    case ordered_json::value_t::null: return "null";
    case ordered_json::value_t::boolean: return "a boolean";
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned:
    case ordered_json::value_t::number_float: return "a number";
    case ordered_json::value_t::string: return "text";
    case ordered_json::value_t::array: return "an array";
    case ordered_json::value_t::object: return "a map";
    case ordered_json::value_t::binary: return firestoreKindName(value);
    default: return "an unsupported value";
    }
}

[[noreturn]] void wrongType(const QString &where, const char *key, const ordered_json &value, const char *expected)
{
    const QString message = QStringLiteral("\"%1\" is %2, expected %3")
                                .arg(QString::fromUtf8(key), QString::fromUtf8(typeName(value)),
                                     QString::fromUtf8(expected));
    throw DocumentFormatError(where.isEmpty() ? message : where + QStringLiteral(": ") + message);
}

// The value of key, or null when the map lacks it.
const ordered_json *find(const ordered_json &map, const char *key)
{
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> optionalText(const ordered_json &map, const char *key, const QString &where)
{
    const ordered_json *value = find(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(where, key, *value, "text");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

QString text(const ordered_json &map, const char *key, const QString &where)
{
    return optionalText(map, key, where).value_or(QString());
}

std::optional<ordered_json> optionalMap(const ordered_json &map, const char *key, const QString &where)
{
    const ordered_json *value = find(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_object())
        wrongType(where, key, *value, "a map");
    return *value;
}

template <typename Record>
QList<Record> listOfMaps(const ordered_json &map, const char *key, const QString &where)
{
    QList<Record> records;
    const ordered_json *value = find(map, key);
    if (!value)
        return records;
    if (!value->is_array())
        wrongType(where, key, *value, "an array");
    records.reserve(static_cast<qsizetype>(value->size()));
    for (std::size_t i = 0; i < value->size(); ++i) {
        const ordered_json &element = (*value)[i];
        // Named only when something fails: this loop runs for every item of every set.
        const auto elementWhere = [&] {
            QString text = QStringLiteral("\"%1\"[%2]").arg(QString::fromUtf8(key)).arg(i);
            return where.isEmpty() ? text : where + QStringLiteral(": ") + text;
        };
        if (!element.is_object())
            throw DocumentFormatError(QStringLiteral("%1 is %2, expected a map")
                                          .arg(elementWhere(), QString::fromUtf8(typeName(element))));
        try {
            records.append(Record::fromMap(element));
        } catch (const DocumentFormatError &e) {
            throw DocumentFormatError(elementWhere() + QStringLiteral(": ") + e.message());
        }
    }
    return records;
}

void requireMap(const ordered_json &map, const char *what)
{
    if (!map.is_object())
        throw DocumentFormatError(QStringLiteral("%1 is %2, expected a map")
                                      .arg(QString::fromUtf8(what), QString::fromUtf8(typeName(map))));
}

}  // namespace

OwnedPrint OwnedPrint::fromSnapshot(const DocumentSnapshot &document)
{
    const QString where = QStringLiteral("print %1").arg(document.id);
    requireMap(document.data(), "print data");
    return OwnedPrint{text(document.data(), "itemId", where), text(document.data(), "variantId", where)};
}

ContentFront ContentFront::fromMap(const ordered_json &map)
{
    const QString where;  // the caller names the element
    requireMap(map, "content");
    return ContentFront{optionalText(map, "imageUrl", where), optionalText(map, "imageCid", where),
                        optionalText(map, "backgroundImageUrl", where),
                        optionalText(map, "backgroundImageCid", where)};
}

VariantDocument VariantDocument::fromMap(const ordered_json &map)
{
    const QString where;  // the caller names the element
    requireMap(map, "variant");
    VariantDocument variant;
    const std::optional<QString> variantId = optionalText(map, "variantId", where);
    variant.variantId = variantId.value_or(QString());
    variant.title = optionalText(map, "title", where).value_or(variant.variantId);
    variant.imageUrl = optionalText(map, "imageUrl", where);
    variant.imageCid = optionalText(map, "imageCid", where);
    return variant;
}

ItemDocument ItemDocument::fromMap(const ordered_json &map)
{
    const QString where;  // the caller names the element
    requireMap(map, "item");
    ItemDocument item;
    item.itemId = text(map, "itemId", where);
    item.title = text(map, "title", where);
    item.contentFront = listOfMaps<ContentFront>(map, "contentFront", where);
    item.contentBack = optionalMap(map, "contentBack", where);
    item.variantContentBack = optionalMap(map, "variantContentBack", where);
    return item;
}

SetDocument SetDocument::fromSnapshot(const DocumentSnapshot &document)
{
    const QString where = QStringLiteral("set %1").arg(document.id);
    requireMap(document.data(), "set data");
    SetDocument set;
    set.id = document.id;
    set.title = optionalText(document.data(), "title", where).value_or(document.id);
    set.imageUrl = optionalText(document.data(), "imageUrl", where);
    set.imageCid = optionalText(document.data(), "imageCid", where);
    set.variants = listOfMaps<VariantDocument>(document.data(), "variants", where);
    set.items = listOfMaps<ItemDocument>(document.data(), "items", where);
    return set;
}

}  // namespace kolvex
