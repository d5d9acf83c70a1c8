#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kolvex {

// The Firestore kinds a JSON tree has no type of its own for are held as binary values, so they
// never pass for text, a number or a map where a record expects one: bytes as they are (no
// subtype); a timestamp, a reference and a geo point as their text form under the subtype below.
enum class FirestoreKind : std::uint8_t { timestamp = 1, reference = 2, geoPoint = 3 };

// A tagged value of one of those kinds holding text.
nlohmann::ordered_json firestoreTagged(FirestoreKind kind, const std::string &text);
// Bytes as a binary value without a subtype.
nlohmann::ordered_json firestoreBytes(const std::string &bytes);

// The kind of a tagged value; none for bytes and for every other value.
std::optional<FirestoreKind> firestoreKindOf(const nlohmann::ordered_json &value);
// The content of a binary value (the text form of a tagged one) as a byte string.
std::string firestoreBinaryText(const nlohmann::ordered_json &value);

// "a timestamp", "a reference", "a geo point", "bytes"; nullptr for a value of any JSON type.
const char *firestoreKindName(const nlohmann::ordered_json &value);

}  // namespace kolvex
