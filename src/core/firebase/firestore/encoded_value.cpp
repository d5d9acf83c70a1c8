/*
 * Checks and reads Firestore documents straight from their protobuf wire bytes, without building
 * message objects. The plain checks walk the whole nesting first and accept only a narrow shape;
 * EncodedValue then decodes one level at a time and relies on that shape, reading what it cannot
 * decode as null or stopping short. Values hold views into the caller's bytes, so that buffer must
 * outlive them and everything found through them. toJson() is the step that copies, building a
 * full tree recursively.
 */
#include "firebase/firestore/encoded_value.h"

#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/util/time_util.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <charconv>
#include <cstring>

#include "firebase/firestore/firestore_kinds.h"

namespace kolvex {
using nlohmann::ordered_json;

namespace {

// The wire type is the low three bits of a tag and the field number the bits above: 0x12 is 2 << 3
// | 2, field 2, delimited.
enum WireType : std::uint32_t { varint = 0, fixed64 = 1, delimited = 2, fixed32 = 5 };

// Field numbers of google.firestore.v1.Value.
enum ValueField : std::uint32_t {
    booleanField = 1,
    integerField = 2,
    doubleField = 3,
    referenceField = 5,
    mapField = 6,
    geoPointField = 8,
    arrayField = 9,
    timestampField = 10,
    nullField = 11,
    stringField = 17,
    bytesField = 18,
};

// Nested messages below a Document; protobuf stops at 100 from the Listen answer's root.
constexpr int kMaxDepth = 80;

// Varints, with one- and two-byte values read inline: every field of a plain document has a
// one-byte tag except string (0x8a 0x01) and bytes (0x92 0x01) values.
[[gnu::noinline]] bool readLongVarint(const char *&p, const char *end, std::uint64_t &value)
{
    value = 0;
    for (int shift = 0; shift < 70; shift += 7) {
        if (p == end)
            return false;
        const auto byte = static_cast<std::uint8_t>(*p++);
        // The tenth byte lands at shift 63, where a single bit of the 64 is left, so anything
        // above 1 would overflow.
        if (shift == 63 && byte > 1)
            return false;
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

[[gnu::always_inline]] inline bool readVarint(const char *&p, const char *end, std::uint64_t &value)
{
    if (p != end && static_cast<std::uint8_t>(*p) < 0x80) [[likely]] {
        value = static_cast<std::uint8_t>(*p++);
        return true;
    }
    // Two bytes: the tags of string and bytes values, and the lengths of most maps.
    if (end - p >= 2 && static_cast<std::uint8_t>(p[1]) < 0x80) {
        // 0x8a 0x01 becomes 0x0a | 1 << 7 = 138, which is 17 << 3 | 2: the tag of a delimited
        // field 17, a string value.
        value = (static_cast<std::uint8_t>(p[0]) & 0x7fu) | static_cast<std::uint64_t>(static_cast<std::uint8_t>(p[1])) << 7;
        p += 2;
        return true;
    }
    return readLongVarint(p, end, value);
}

// One field of a message: its number, wire type and payload (a varint's value, a fixed64's
// bits, or a delimited field's bytes).
struct Field {
    std::uint32_t number = 0;
    std::uint32_t type = 0;
    // next() fills only the member that fits the wire type, so a reused Field still holds the
    // other from an earlier read. Look at type before using either.
    std::uint64_t scalar = 0;
    std::string_view bytes;
};

// Reads fields off a message's bytes; a malformed field ends the reading with ok() false.
class FieldReader {
public:
    explicit FieldReader(std::string_view message) : m_p(message.data()), m_end(message.data() + message.size()) {}

    bool next(Field &field)
    {
        // False means either the end or a malformed field, so a caller that must tell them apart
        // asks ok() after the loop. A failure is final: later calls return false too.
        if (m_p == m_end || !m_ok)
            return false;
        std::uint64_t tag = 0;
        // A tag has to fit in 32 bits, and field number 0 does not exist in protobuf.
        if (!readVarint(tag) || tag >> 32 != 0 || (tag >> 3) == 0)
            return fail();
        field.number = static_cast<std::uint32_t>(tag >> 3);
        field.type = static_cast<std::uint32_t>(tag & 7);
        switch (field.type) {
        case varint:
            return readVarint(field.scalar) || fail();
        case fixed64:
            if (m_end - m_p < 8)
                return fail();
            std::memcpy(&field.scalar, m_p, 8);  // little-endian host, as protobuf's wire
            m_p += 8;
            return true;
        case fixed32:
            if (m_end - m_p < 4)
                return fail();
            // The value is stepped over, not stored: no field of interest here has this type.
            m_p += 4;
            return true;
        case delimited: {
            std::uint64_t length = 0;
            // The length is compared with the bytes left before any pointer is moved, so a huge
            // value cannot carry m_p past m_end.
            if (!readVarint(length) || length > static_cast<std::uint64_t>(m_end - m_p) || length > 0x7fffffff)
                return fail();
            field.bytes = std::string_view(m_p, static_cast<std::size_t>(length));
            m_p += length;
            return true;
        }
        default:  // groups: nothing here sends them
            return fail();
        }
    }

    bool ok() const { return m_ok; }

private:
    // Returns false so that callers can record the failure and leave in one expression.
    bool fail()
    {
        m_ok = false;
        return false;
    }

    // The qualified name is needed: a plain readVarint here would find this member and not the
    // function above.
    bool readVarint(std::uint64_t &value) { return kolvex::readVarint(m_p, m_end, value); }

    const char *m_p;
    const char *m_end;
    bool m_ok = true;
};

// The body of the length-delimited field whose length starts at p; p moves past it.
[[gnu::always_inline]] inline bool readDelimited(const char *&p, const char *end, std::string_view &body)
{
    std::uint64_t length = 0;
    if (!readVarint(p, end, length) || length > static_cast<std::uint64_t>(end - p))
        return false;
    body = std::string_view(p, static_cast<std::size_t>(length));
    p += length;
    return true;
}

// f(tag, body) for each field of a message made only of length-delimited fields with one-byte
// tags (a plain MapValue, ArrayValue, FieldsEntry or Document); stops at anything else.
template <typename F>
void forEachDelimited(std::string_view message, F &&f)
{
    const char *p = message.data();
    const char *end = p + message.size();
    std::string_view body;
    while (p != end) {
        const auto tag = static_cast<std::uint8_t>(*p++);
        if (!readDelimited(p, end, body))
            return;
        f(tag, body);
    }
}

static_assert(std::endian::native == std::endian::little, "fixed64 fields are read as host integers");

// Well-formed UTF-8 as protobuf checks a string field: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool isUtf8(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p != end) {
        // ASCII runs 16 bytes at a time: nearly every byte of a document.
#if defined(__SSE2__)
        while (end - p >= 16 && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) == 0)
            p += 16;
#endif
        while (end - p >= 8) {
            // Bytes are copied into a word because p may be unaligned. The mask tests the top bit
            // of all eight at once; one set bit hands the block to the byte-by-byte code below.
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        // Allowed range of the second byte, narrowed for four lead bytes. After 0xe0 it starts at
        // 0xa0, since less would encode below U+0800, an overlong form; after 0xed it stops at
        // 0x9f, before the surrogates at U+D800. After 0xf0 it starts at 0x90, and after 0xf4 it
        // stops at 0x8f, which keeps the result within U+10FFFF.
        unsigned char low = 0x80, high = 0xbf;
        // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
        if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            if (c == 0xe0)
                low = 0xa0;
            else if (c == 0xed)
                high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f;
        } else {
            return false;
        }
        // Must come before p[1] is read: a sequence cut off at the end of the text is invalid.
        if (end - p < length)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xbf)
                return false;
        }
        p += length;
    }
    return true;
}

// Declared ahead because values, entries and repeated bodies check each other recursively.
bool plainValue(std::string_view bytes, int depth);

// Both fields of a Timestamp or a LatLng, each at most once, of the given wire type.
bool plainPair(std::string_view bytes, std::uint32_t type)
{
    FieldReader reader(bytes);
    Field field;
    // Indexed by field number, so slot 0 stays unused. The number test comes first in the
    // condition below and keeps the index in range. An empty body passes, since protobuf omits
    // fields that are zero.
    bool seen[3] = {false, false, false};
    while (reader.next(field)) {
        if ((field.number != 1 && field.number != 2) || field.type != type || seen[field.number])
            return false;
        seen[field.number] = true;
    }
    return reader.ok();
}

// A FieldsEntry: key once (valid UTF-8), value at most once.
bool plainEntry(std::string_view bytes, int depth)
{
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    // Only repeats are refused. An entry without a key passes and is later read as having an empty
    // key; one without a value reads as null.
    bool key = false, value = false;
    std::string_view body;
    while (p != end) {
        const auto tag = static_cast<std::uint8_t>(*p++);
        if (!readDelimited(p, end, body))
            return false;
        if (tag == 0x0a) {
            if (key || !isUtf8(body))
                return false;
            key = true;
        } else if (tag == 0x12) {
            if (value || !plainValue(body, depth + 1))
                return false;
            value = true;
        } else {
            return false;
        }
    }
    return true;
}

// Every field of a MapValue or ArrayValue body: entries or values, field 1.
bool plainRepeated(std::string_view bytes, int depth, bool entries)
{
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    std::string_view body;
    while (p != end) {
        // 0x0a is 1 << 3 | 2, the tag of a delimited field 1, which holds the entries of a
        // MapValue and the values of an ArrayValue alike.
        if (static_cast<std::uint8_t>(*p++) != 0x0a || !readDelimited(p, end, body))
            return false;
        if (!(entries ? plainEntry(body, depth + 1) : plainValue(body, depth + 1)))
            return false;
    }
    return true;
}

bool plainValue(std::string_view bytes, int depth)
{
    // Bounds the recursion, and with it the stack. A map adds three to the depth (body, entry,
    // value) and an array two. A document's top-level values start at 2, so a value inside 26
    // nested maps is at 2 + 26 * 3 = 80 and passes, while one more map around it fails.
    if (depth > kMaxDepth)
        return false;
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    if (p == end)
        return true;  // no kind: null
    std::uint64_t scalar = 0;
    std::string_view body;
    bool ok = false;
    const auto tag = static_cast<std::uint8_t>(*p++);
    switch (tag) {
    case booleanField << 3 | varint:
    case integerField << 3 | varint:
    case nullField << 3 | varint:
        // The number itself does not matter here; reading it moves p to where the field ends.
        ok = readVarint(p, end, scalar);
        break;
    case doubleField << 3 | fixed64:
        ok = end - p >= 8;
        if (ok)
            p += 8;
        break;
    case referenceField << 3 | delimited:
        ok = readDelimited(p, end, body) && isUtf8(body);
        break;
    case mapField << 3 | delimited:
    case arrayField << 3 | delimited: {
        ok = readDelimited(p, end, body) && plainRepeated(body, depth + 1, tag >> 3 == mapField);
        break;
    }
    case geoPointField << 3 | delimited:
        ok = readDelimited(p, end, body) && plainPair(body, fixed64);
        break;
    case timestampField << 3 | delimited:
        ok = readDelimited(p, end, body) && plainPair(body, varint);
        break;
    // 138 and 146 have bit 7 set already, so their low byte equals the first byte of the two-byte
    // varint, and the second byte must then be 0x01.
    case (stringField << 3 | delimited) & 0xff:  // 0x8a 0x01
    case (bytesField << 3 | delimited) & 0xff:   // 0x92 0x01
        if (p == end || *p != 0x01)
            return false;
        ++p;
        // Only string values must be UTF-8; a bytes value may hold anything.
        ok = readDelimited(p, end, body) && (tag != ((stringField << 3 | delimited) & 0xff) || isUtf8(body));
        break;
    default:
        return false;
    }
    // A second field is a later kind replacing this one, or two messages merging: protobuf's to read.
    return ok && p == end;
}

double asDouble(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

std::string shortestDecimal(double value)
{
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.1 gives "0.1". It adds no terminator, so the end comes from
    // result.ptr.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

bool encodedValueIsPlain(std::string_view valueBytes)
{
    return plainValue(valueBytes, 0);
}

bool encodedDocumentIsPlain(std::string_view documentBytes, EncodedDocumentHead *head)
{
    FieldReader reader(documentBytes);
    Field field;
    // Indexed by field number, 1 to 4, once the range check below has passed.
    bool seen[5] = {false, false, false, false, false};
    EncodedDocumentHead found;
    while (reader.next(field)) {
        if (field.type != delimited || field.number < 1 || field.number > 4)
            return false;
        // Field 2 is the repeated fields map, so it leaves before the check for repeats that
        // applies to the name and the times. Its entries start at depth 1.
        if (field.number == 2) {
            if (!plainEntry(field.bytes, 1))
                return false;
            continue;
        }
        if (seen[field.number])
            return false;
        seen[field.number] = true;
        if (field.number == 1) {
            if (!isUtf8(field.bytes))
                return false;
            found.name = field.bytes;
        } else {
            if (!plainPair(field.bytes, varint))
                return false;
            (field.number == 3 ? found.createTime : found.updateTime) = field.bytes;
        }
    }
    if (!reader.ok())
        return false;
    // Written only once the whole document has passed, so a refusal leaves the caller's head
    // untouched. Its members are views into documentBytes.
    if (head)
        *head = found;
    return true;
}

// Reads one Value's tag and payload and keeps a scalar itself, or a view of the body for text,
// bytes, references, arrays and maps. Nested values are not decoded until asked for. Input it
// cannot read gives null, not an error, so run the plain check first where the difference matters.
EncodedValue EncodedValue::fromValue(std::string_view valueBytes)
{
    EncodedValue value;
    const char *p = valueBytes.data();
    const char *end = p + valueBytes.size();
    if (p == end)
        return value;  // no kind set: null
    // Plain values hold one field: read its tag and payload straight.
    Field field;
    std::uint64_t tag = 0;
    if (!readVarint(p, end, tag))
        return value;
    field.number = static_cast<std::uint32_t>(tag >> 3);
    switch (tag & 7) {
    case varint:
        if (!readVarint(p, end, field.scalar))
            return value;
        break;
    case fixed64:
        if (end - p < 8)
            return value;
        std::memcpy(&field.scalar, p, 8);
        break;
    case delimited:
        if (!readDelimited(p, end, field.bytes))
            return value;
        break;
    default:
        return value;
    }
    switch (field.number) {
    case booleanField:
        value.m_kind = Kind::boolean;
        value.m_integer = field.scalar != 0;
        break;
    case integerField:
        value.m_kind = Kind::integer;
        // Negative integers travel as 64-bit two's complement, so -1 arrives as a varint with all
        // 64 bits set and the cast restores it.
        value.m_integer = static_cast<std::int64_t>(field.scalar);
        break;
    case doubleField:
        value.m_kind = Kind::number;
        value.m_number = asDouble(field.scalar);
        break;
    case stringField:
        value.m_kind = Kind::text;
        value.m_body = field.bytes;
        break;
    case bytesField:
        value.m_kind = Kind::bytes;
        value.m_body = field.bytes;
        break;
    case referenceField:
        value.m_kind = Kind::reference;
        value.m_body = field.bytes;
        break;
    case timestampField: {
        // Protobuf leaves out zero fields, so a part that is absent keeps the 0 set here.
        std::int64_t seconds = 0;
        std::int32_t nanos = 0;
        FieldReader pair(field.bytes);
        Field part;
        while (pair.next(part)) {
            if (part.number == 1)
                seconds = static_cast<std::int64_t>(part.scalar);
            else
                nanos = static_cast<std::int32_t>(part.scalar);
        }
        // Outside Timestamp's range there is no instant: null, as the value tree reads it.
        using google::protobuf::util::TimeUtil;
        // The test runs before m_kind is set, so leaving the switch here returns the value still
        // null.
        if (seconds < TimeUtil::kTimestampMinSeconds || seconds > TimeUtil::kTimestampMaxSeconds || nanos < 0
            || nanos > 999999999)
            break;
        value.m_kind = Kind::timestamp;
        value.m_integer = seconds;
        value.m_nanos = nanos;
        break;
    }
    case geoPointField: {
        value.m_kind = Kind::geoPoint;
        FieldReader pair(field.bytes);
        Field part;
        // Field 1 is the latitude, kept in m_number, and field 2 the longitude.
        while (pair.next(part))
            (part.number == 1 ? value.m_number : value.m_longitude) = asDouble(part.scalar);
        break;
    }
    case arrayField:
        value.m_kind = Kind::array;
        value.m_body = field.bytes;
        break;
    case mapField:
        value.m_kind = Kind::map;
        value.m_body = field.bytes;
        break;
    default:  // null
        break;
    }
    return value;
}

EncodedValue EncodedValue::documentFields(std::string_view documentBytes)
{
    EncodedValue value;
    value.m_kind = Kind::map;
    // A Document keeps its entries in field 2, unlike a MapValue with field 1. Recording the
    // number lets find(), entries() and toJson() treat the whole document as a map without copying
    // out its fields.
    value.m_entryField = 2;
    value.m_body = documentBytes;
    return value;
}

const char *EncodedValue::typeName() const
{
    switch (m_kind) {
    case Kind::null: return "null";
    case Kind::boolean: return "a boolean";
    case Kind::integer:
    case Kind::number: return "a number";
    case Kind::text: return "text";
    case Kind::bytes: return "bytes";
    case Kind::timestamp: return "a timestamp";
    case Kind::reference: return "a reference";
    case Kind::geoPoint: return "a geo point";
    case Kind::array: return "an array";
    case Kind::map: return "a map";
    }
    return "an unsupported value";
}

namespace {

// An entry's key and value bytes (empty when absent).
void readEntry(std::string_view entry, std::string_view &key, std::string_view &value)
{
    // Cleared first, so an absent part comes out empty and not as whatever the caller's views held
    // before.
    key = {};
    value = {};
    forEachDelimited(entry, [&](std::uint8_t tag, std::string_view body) { (tag == 0x0a ? key : value) = body; });
}

}  // namespace

EncodedValue EncodedValue::find(std::string_view key) const
{
    // Anything but a map answers null, so lookups can be chained through a missing level without
    // checks in between.
    if (m_kind != Kind::map)
        return {};
    // Gives 0x0a for a MapValue body and 0x12 for a whole Document.
    const std::uint8_t entryTag = static_cast<std::uint8_t>(m_entryField << 3 | delimited);
    std::string_view found;
    bool any = false;
    forEachDelimited(m_body, [&](std::uint8_t tag, std::string_view entry) {
        if (tag != entryTag)
            return;  // a Document's name and times
        std::string_view entryKey, entryValue;
        readEntry(entry, entryKey, entryValue);
        // The scan goes on after a match, so the last of several equal keys wins, as in a protobuf
        // map. Each lookup walks the whole body; for many keys of one map, entries() needs a
        // single pass.
        if (entryKey == key) {
            found = entryValue;
            any = true;
        }
    });
    return any ? fromValue(found) : EncodedValue();
}

// Lists the entries in wire order, repeated keys included, as pointers into the body. With a
// capacity of 8, eight entries fit and a ninth makes the call fail; count is then 0, although the
// array has been partly written.
bool EncodedValue::entries(Entry *entries, std::size_t capacity, std::size_t *count) const
{
    *count = 0;
    if (m_kind != Kind::map)
        return false;
    const std::uint8_t entryTag = static_cast<std::uint8_t>(m_entryField << 3 | delimited);
    std::size_t n = 0;
    bool fits = true;
    forEachDelimited(m_body, [&](std::uint8_t tag, std::string_view entry) {
        // forEachDelimited cannot be stopped from inside, so once the array is full the remaining
        // entries are passed over here.
        if (tag != entryTag || !fits)
            return;
        if (n == capacity) {
            fits = false;
            return;
        }
        std::string_view key, value;
        readEntry(entry, key, value);
        entries[n] = Entry{key.data(), key.size(), value.data(), value.size()};
        ++n;
    });
    if (!fits)
        return false;
    *count = n;
    return true;
}

bool EncodedValue::nextElement(std::string_view &rest, std::string_view &element) const
{
    const char *p = rest.data();
    const char *end = p + rest.size();
    // rest moves on only after a complete element, so false, whether at the end or on a malformed
    // element, leaves it where it was.
    if (p == end || *p++ != 0x0a || !readDelimited(p, end, element))
        return false;
    rest = std::string_view(p, static_cast<std::size_t>(end - p));
    return true;
}

std::size_t EncodedValue::elementCount() const
{
    if (m_kind != Kind::array)
        return 0;
    // Hops from length to length without decoding the elements, but still costs a pass over the
    // array.
    std::size_t count = 0;
    forEachDelimited(m_body, [&](std::uint8_t, std::string_view) { ++count; });
    return count;
}

ordered_json EncodedValue::toJson() const
{
    switch (m_kind) {
    case Kind::null:
        return nullptr;
    case Kind::boolean:
        return m_integer != 0;
    case Kind::integer:
        return m_integer;
    case Kind::number:
        return m_number;
    case Kind::text:
        return std::string(m_body);
    case Kind::bytes:
        return firestoreBytes(std::string(m_body));
    case Kind::reference:
        return firestoreTagged(FirestoreKind::reference, std::string(m_body));
    case Kind::timestamp: {
        google::protobuf::Timestamp timestamp;
        timestamp.set_seconds(m_integer);
        timestamp.set_nanos(m_nanos);
        // fromValue() has already turned instants outside Timestamp's range into null, so what
        // gets here can be formatted.
        return firestoreTagged(FirestoreKind::timestamp, google::protobuf::util::TimeUtil::ToString(timestamp));
    }
    case Kind::geoPoint:
        // Latitude first: 59.5 and 18.25 become "59.5,18.25".
        return firestoreTagged(FirestoreKind::geoPoint, shortestDecimal(m_number) + "," + shortestDecimal(m_longitude));
    case Kind::array: {
        ordered_json array(ordered_json::value_t::array);
        array.get_ref<ordered_json::array_t &>().reserve(elementCount());
        forEachElement([&](std::size_t, const EncodedValue &element) { array.push_back(element.toJson()); });
        return array;
    }
    case Kind::map: {
        ordered_json object(ordered_json::value_t::object);
        auto &entries = object.get_ref<ordered_json::object_t &>();
        const std::uint8_t entryTag = static_cast<std::uint8_t>(m_entryField << 3 | delimited);
        std::size_t count = 0;
        // A first pass counts the entries so that the object's storage, a vector in ordered_json,
        // is reserved once and not regrown while filling. Repeated keys are counted too, so the
        // figure is an upper bound.
        forEachDelimited(m_body, [&](std::uint8_t tag, std::string_view) { count += tag == entryTag; });
        entries.reserve(count);
        forEachDelimited(m_body, [&](std::uint8_t tag, std::string_view entry) {
            if (tag != entryTag)
                return;
            std::string_view key, value;
            readEntry(entry, key, value);
            // A repeated key replaces the value in place, as the value tree does.
            auto [it, added] = entries.emplace(std::string(key), fromValue(value).toJson());
            if (!added)
                it->second = fromValue(value).toJson();
        });
        return object;
    }
    }
    return nullptr;
}

}  // namespace kolvex
