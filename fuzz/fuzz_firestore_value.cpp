// Firestore values from wire bytes: decoding never fails on a parsed value, only a Firestore
// string becomes text (and no other kind), the tree written back and decoded again is the same tree,
// and bytes the in-place reader accepts read as that same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "firebase/firestore/encoded_value.h"
#include "firebase/firestore/firestore_value.h"

using namespace kolvex;

namespace {

bool holdsOnlyKnownShapes(const nlohmann::ordered_json &tree, const google::firestore::v1::Value &value)
{
    namespace v1 = google::firestore::v1;
    switch (value.value_type_case()) {
    case v1::Value::kStringValue:
        return tree.is_string();
    case v1::Value::kTimestampValue:  // null when out of range
        return firestoreKindOf(tree) == FirestoreKind::timestamp || tree.is_null();
    case v1::Value::kReferenceValue:
    case v1::Value::kGeoPointValue:
        return firestoreKindOf(tree).has_value();
    case v1::Value::kBytesValue:
        return tree.is_binary() && !firestoreKindOf(tree);
    default:
        return !tree.is_string() && !tree.is_binary();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    google::firestore::v1::Value value;
    if (!value.ParseFromArray(data, static_cast<int>(size)))
        return 0;
    const nlohmann::ordered_json tree = firestoreValueToJson(value);
    if (!holdsOnlyKnownShapes(tree, value))
        std::abort();
    // Compared as text: a NaN is never equal to itself.
    const nlohmann::ordered_json again = firestoreValueToJson(jsonToFirestoreValue(tree));
    if (again.dump() != tree.dump())
        std::abort();
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (encodedValueIsPlain(bytes) && EncodedValue::fromValue(bytes).toJson().dump() != tree.dump())
        std::abort();
    return 0;
}
