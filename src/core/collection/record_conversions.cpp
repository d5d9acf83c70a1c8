// Document maps → collection records. Absent = missing or null; a present value of the wrong
// type throws DocumentFormatError naming the key, so one bad value fails the whole snapshot.
// Timestamps, references, geo points and bytes are binary values in the tree (their own kinds
// on the wire): never text.
#include <array>
#include <type_traits>

#include "collection/document_format_error.h"
#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "firebase/firestore/encoded_value.h"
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

// The conversions read values through one of two views with the same operations: a decoded
// tree, or a document's wire bytes read in place (what the Listen stream delivers), so the
// records are built without a tree in between. A missing value is a null view.
class TreeView {
public:
    explicit TreeView(const ordered_json *value) : m_value(value) {}
    bool isNull() const { return !m_value || m_value->is_null(); }
    const char *typeName() const { return m_value ? kolvex::typeName(*m_value) : "null"; }
    bool isText() const { return m_value->is_string(); }
    QString text() const { return QString::fromStdString(m_value->get_ref<const std::string &>()); }
    bool isMap() const { return m_value && m_value->is_object(); }
    bool isArray() const { return m_value->is_array(); }
    TreeView find(const char *key) const
    {
        auto it = m_value->find(key);
        return TreeView(it == m_value->end() ? nullptr : &*it);
    }
    std::size_t size() const { return m_value->size(); }
    template <typename F>
    void forEachElement(F &&f) const
    {
        for (std::size_t i = 0; i < m_value->size(); ++i)
            f(i, TreeView(&(*m_value)[i]));
    }
    ordered_json toJson() const { return *m_value; }

private:
    const ordered_json *m_value;
};

class WireView {
public:
    explicit WireView(const EncodedValue &value) : m_value(value)
    {
        // A map's entries are listed once, so each key looked up costs a comparison, not a parse.
        if (isMap())
            m_indexed = m_value.entries(m_entries.data(), m_entries.size(), &m_count);
    }
    bool isNull() const { return m_value.isNull(); }
    const char *typeName() const { return m_value.typeName(); }
    bool isText() const { return m_value.kind() == EncodedValue::Kind::text; }
    QString text() const
    {
        const std::string_view content = m_value.content();
        return QString::fromUtf8(content.data(), static_cast<qsizetype>(content.size()));
    }
    bool isMap() const { return m_value.kind() == EncodedValue::Kind::map; }
    bool isArray() const { return m_value.kind() == EncodedValue::Kind::array; }
    WireView find(const char *key) const
    {
        if (!m_indexed)
            return WireView(m_value.find(key));
        const std::string_view wanted(key);
        for (std::size_t i = m_count; i-- > 0;) {  // the last entry of a key is its value
            if (m_entries[i].key() == wanted)
                return WireView(EncodedValue::fromValue(m_entries[i].value()));
        }
        return WireView(EncodedValue());
    }
    std::size_t size() const { return m_value.elementCount(); }
    template <typename F>
    void forEachElement(F &&f) const
    {
        m_value.forEachElement([&](std::size_t i, const EncodedValue &element) { f(i, WireView(element)); });
    }
    ordered_json toJson() const { return m_value.toJson(); }

private:
    EncodedValue m_value;
    std::array<EncodedValue::Entry, 8> m_entries;  // the records' maps have fewer keys
    std::size_t m_count = 0;
    bool m_indexed = false;
};

[[noreturn]] void wrongType(const QString &where, const char *key, const char *typeName, const char *expected)
{
    const QString message = QStringLiteral("\"%1\" is %2, expected %3")
                                .arg(QString::fromUtf8(key), QString::fromUtf8(typeName), QString::fromUtf8(expected));
    throw DocumentFormatError(where.isEmpty() ? message : where + QStringLiteral(": ") + message);
}

template <typename View>
std::optional<QString> optionalText(const View &map, const char *key, const QString &where)
{
    const View value = map.find(key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isText())
        wrongType(where, key, value.typeName(), "text");
    return value.text();
}

template <typename View>
QString text(const View &map, const char *key, const QString &where)
{
    return optionalText(map, key, where).value_or(QString());
}

template <typename View>
std::optional<ordered_json> optionalMap(const View &map, const char *key, const QString &where)
{
    const View value = map.find(key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isMap())
        wrongType(where, key, value.typeName(), "a map");
    return value.toJson();
}

template <typename View>
void requireMap(const View &map, const char *what)
{
    if (!map.isMap())
        throw DocumentFormatError(QStringLiteral("%1 is %2, expected a map")
                                      .arg(QString::fromUtf8(what), QString::fromUtf8(map.typeName())));
}

template <typename View>
ContentFront contentFrontFrom(const View &map)
{
    const QString where;  // the caller names the element
    requireMap(map, "content");
    return ContentFront{optionalText(map, "imageUrl", where), optionalText(map, "imageCid", where),
                        optionalText(map, "backgroundImageUrl", where),
                        optionalText(map, "backgroundImageCid", where)};
}

template <typename View>
VariantDocument variantFrom(const View &map)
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

template <typename View>
ItemDocument itemFrom(const View &map);

template <typename Record, typename View>
Record recordFrom(const View &map)
{
    if constexpr (std::is_same_v<Record, ContentFront>)
        return contentFrontFrom(map);
    else if constexpr (std::is_same_v<Record, VariantDocument>)
        return variantFrom(map);
    else
        return itemFrom(map);
}

template <typename Record, typename View>
QList<Record> listOfMaps(const View &map, const char *key, const QString &where)
{
    QList<Record> records;
    const View value = map.find(key);
    if (value.isNull())
        return records;
    if (!value.isArray())
        wrongType(where, key, value.typeName(), "an array");
    records.reserve(static_cast<qsizetype>(value.size()));
    value.forEachElement([&](std::size_t i, const View &element) {
        // Named only when something fails: this loop runs for every item of every set.
        const auto elementWhere = [&] {
            QString text = QStringLiteral("\"%1\"[%2]").arg(QString::fromUtf8(key)).arg(i);
            return where.isEmpty() ? text : where + QStringLiteral(": ") + text;
        };
        if (!element.isMap())
            throw DocumentFormatError(QStringLiteral("%1 is %2, expected a map")
                                          .arg(elementWhere(), QString::fromUtf8(element.typeName())));
        try {
            records.append(recordFrom<Record>(element));
        } catch (const DocumentFormatError &e) {
            throw DocumentFormatError(elementWhere() + QStringLiteral(": ") + e.message());
        }
    });
    return records;
}

template <typename View>
ItemDocument itemFrom(const View &map)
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

template <typename View>
OwnedPrint printFrom(const View &data, const QString &id)
{
    const QString where = QStringLiteral("print %1").arg(id);
    requireMap(data, "print data");
    return OwnedPrint{text(data, "itemId", where), text(data, "variantId", where)};
}

template <typename View>
SetDocument setFrom(const View &data, const QString &id)
{
    const QString where = QStringLiteral("set %1").arg(id);
    requireMap(data, "set data");
    SetDocument set;
    set.id = id;
    set.title = optionalText(data, "title", where).value_or(id);
    set.imageUrl = optionalText(data, "imageUrl", where);
    set.imageCid = optionalText(data, "imageCid", where);
    set.variants = listOfMaps<VariantDocument>(data, "variants", where);
    set.items = listOfMaps<ItemDocument>(data, "items", where);
    return set;
}

}  // namespace

OwnedPrint OwnedPrint::fromSnapshot(const DocumentSnapshot &document)
{
    if (const std::string *encoded = document.encoded())
        return printFrom(WireView(EncodedValue::documentFields(*encoded)), document.id);
    return printFrom(TreeView(&document.data()), document.id);
}

ContentFront ContentFront::fromMap(const ordered_json &map)
{
    return contentFrontFrom(TreeView(&map));
}

VariantDocument VariantDocument::fromMap(const ordered_json &map)
{
    return variantFrom(TreeView(&map));
}

ItemDocument ItemDocument::fromMap(const ordered_json &map)
{
    return itemFrom(TreeView(&map));
}

SetDocument SetDocument::fromSnapshot(const DocumentSnapshot &document)
{
    if (const std::string *encoded = document.encoded())
        return setFrom(WireView(EncodedValue::documentFields(*encoded)), document.id);
    return setFrom(TreeView(&document.data()), document.id);
}

}  // namespace kolvex
