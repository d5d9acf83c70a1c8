#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace kolvex {

// Firestore values read straight from their wire bytes, without building Value messages or a
// value tree first. Only for bytes that encodedDocumentIsPlain() (or encodedValueIsPlain())
// accepted: those parse as protobuf would parse them, so every reading below agrees with
// firestoreValueToJson() on the parsed message. Anything else goes through protobuf.
class EncodedValue {
public:
    enum class Kind : std::uint8_t {
        null,  // also a timestamp outside Timestamp's range, as in the value tree
        boolean,
        integer,
        number,
        text,
        bytes,
        timestamp,
        reference,
        geoPoint,
        array,
        map,
    };

    // A missing value: null.
    EncodedValue() = default;
    // A google.firestore.v1.Value message.
    static EncodedValue fromValue(std::string_view valueBytes);
    // The fields of a google.firestore.v1.Document message, as a map.
    static EncodedValue documentFields(std::string_view documentBytes);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::null; }
    // The UTF-8 text of a text value, the resource name of a reference, the content of bytes.
    std::string_view content() const { return m_body; }
    // "null", "a boolean", "a number", "text", "an array", "a map", "a timestamp",
    // "a reference", "a geo point", "bytes": as the value tree's kinds are named.
    const char *typeName() const;

    // The value of key in a map (the last entry of that key, as when decoded); null when the
    // map has none or this is no map.
    EncodedValue find(std::string_view key) const;
    // A map's entries in wire order, into entries[0..capacity); false (and nothing listed) when
    // there are more than capacity or this is no map.
    struct Entry {  // trivial, so an array of them costs nothing until filled
        const char *keyData;
        std::size_t keySize;
        const char *valueData;  // a Value message
        std::size_t valueSize;
        std::string_view key() const { return {keyData, keySize}; }
        std::string_view value() const { return {valueData, valueSize}; }
    };
    bool entries(Entry *entries, std::size_t capacity, std::size_t *count) const;
    // The elements of an array, in order: f(index, element).
    template <typename F>
    void forEachElement(F &&f) const;
    std::size_t elementCount() const;

    // As firestoreValueToJson() gives it.
    nlohmann::ordered_json toJson() const;

private:
    // Walks the elements of an array body; returns the next element's bytes or false at the end.
    bool nextElement(std::string_view &rest, std::string_view &element) const;

    Kind m_kind = Kind::null;
    // Field number of a map's entries: 1 in a MapValue, 2 in a Document.
    std::uint8_t m_entryField = 1;
    std::string_view m_body;  // text, bytes, reference, array or map body
    std::int64_t m_integer = 0;  // boolean, integer, timestamp seconds
    std::int32_t m_nanos = 0;
    double m_number = 0;  // number, latitude
    double m_longitude = 0;
};

template <typename F>
void EncodedValue::forEachElement(F &&f) const
{
    if (m_kind != Kind::array)
        return;
    std::string_view rest = m_body;
    std::string_view element;
    for (std::size_t index = 0; nextElement(rest, element); ++index)
        f(index, EncodedValue::fromValue(element));
}

// Whether the fast reading above may read these bytes: well-formed, every string valid UTF-8
// (protobuf refuses the message otherwise), every field one this client knows with its wire
// type, each singular field and each value's kind sent once, and no deeper than protobuf
// parses. False says nothing about the bytes but that protobuf must read them.
struct EncodedDocumentHead {
    std::string_view name;
    std::string_view createTime;  // google.protobuf.Timestamp messages; empty when not sent
    std::string_view updateTime;
};
bool encodedDocumentIsPlain(std::string_view documentBytes, EncodedDocumentHead *head = nullptr);
bool encodedValueIsPlain(std::string_view valueBytes);

}  // namespace kolvex
