/*
 * Gives a snapshot its fields from either of two forms: a ready tree, or wire bytes that data()
 * decodes once and keeps. Copies share the form behind a pointer, so a tree decoded through one
 * copy serves the others. Comparison stays on the bytes when both sides have them and falls back
 * to trees otherwise.
 */
#include "firebase/firestore/document_snapshot.h"

#include <mutex>

#include "firebase/firestore/firestore_value.h"

namespace kolvex {
using nlohmann::ordered_json;

struct DocumentSnapshot::Encoded {
    std::string bytes;
    // The tree, decoded once on first use (logging and tests; the records read the bytes).
    mutable std::once_flag decoded;
    // Mutable because snapshots hold Encoded as const; it is written inside call_once and read
    // only after that call.
    mutable ordered_json tree;
};

DocumentSnapshot DocumentSnapshot::fromEncoded(QString path, QString id, std::string documentBytes)
{
    DocumentSnapshot snapshot;
    snapshot.path = std::move(path);
    snapshot.id = std::move(id);
    auto encoded = std::make_shared<Encoded>();
    encoded->bytes = std::move(documentBytes);
    snapshot.m_encoded = std::move(encoded);
    return snapshot;
}

const ordered_json &DocumentSnapshot::data() const
{
    if (m_data)
        return *m_data;
    if (m_encoded) {
        std::call_once(m_encoded->decoded, [&] {
            google::firestore::v1::Document document;
            // Accepted as plain, so it parses; the empty map otherwise.
            m_encoded->tree = document.ParseFromString(m_encoded->bytes) ? firestoreFieldsToJson(document.fields())
                                                                         : ordered_json::object();
        });
        return m_encoded->tree;
    }
    // data() returns a reference, so a default-constructed snapshot needs an object that outlives
    // the call.
    static const ordered_json empty = ordered_json::object();
    return empty;
}

const std::string *DocumentSnapshot::encoded() const
{
    return m_encoded ? &m_encoded->bytes : nullptr;
}

namespace {

// The next fields entry (field 2) of a Document message's bytes, raw; false at the end.
bool nextFieldsEntry(std::string_view &rest, std::string_view &entry)
{
    while (!rest.empty()) {
        // Plain documents hold only length-delimited fields with one-byte tags (1 to 4).
        const auto tag = static_cast<unsigned char>(rest[0]);
        // The length is a varint, low seven bits first: 0x96 0x01 gives 22 + (1 << 7) = 150.
        std::uint64_t length = 0;
        std::size_t i = 1;
        for (int shift = 0; i < rest.size(); shift += 7) {
            const auto byte = static_cast<unsigned char>(rest[i++]);
            length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                break;
        }
        const std::string_view body = rest.substr(i, static_cast<std::size_t>(length));
        // Clamped because remove_prefix past the end is undefined; a length that overruns the
        // bytes simply ends the walk.
        rest.remove_prefix(std::min(rest.size(), i + static_cast<std::size_t>(length)));
        if (tag == 0x12) {
            entry = body;
            return true;
        }
    }
    return false;
}

bool sameFields(std::string_view a, std::string_view b)
{
    // Entries are compared pairwise in the order sent, so equal maps sent in a different order
    // count as different. The document's name and times are skipped and do not affect the result.
    std::string_view entryA, entryB;
    for (;;) {
        const bool moreA = nextFieldsEntry(a, entryA);
        const bool moreB = nextFieldsEntry(b, entryB);
        if (moreA != moreB)
            return false;
        if (!moreA)
            return true;
        if (entryA != entryB)
            return false;
    }
}

}  // namespace

bool DocumentSnapshot::operator==(const DocumentSnapshot &other) const
{
    if (path != other.path || id != other.id)
        return false;
    // Copies of one snapshot share the same Encoded, so the pointer test spares them the scan.
    if (m_encoded && other.m_encoded)
        return m_encoded == other.m_encoded || sameFields(m_encoded->bytes, other.m_encoded->bytes);
    return (m_data && m_data == other.m_data) || data() == other.data();
}

}  // namespace kolvex
