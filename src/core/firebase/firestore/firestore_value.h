#pragma once

#include <nlohmann/json.hpp>

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/firestore_kinds.h"
#include "firebase/firestore/proto/firestore_v1.pb.h"

namespace kolvex {

// Firestore values as the app's generic value tree:
//   null → null, boolean → bool, integer → int64, double → double, string → string,
//   array → array, map → object with the keys in the order they came over the wire;
//   bytes → a binary value of the bytes; and as tagged binary values (firestore_kinds.h), never
//   as text: timestamp → RFC 3339 text in UTC ("2024-05-01T12:00:00Z", with 3, 6 or 9 fraction
//     digits when the value has them), reference → the document's resource name
//     ("projects/p/databases/(default)/documents/sets/a"), geo point → "latitude,longitude" in
//     shortest round-trip decimal ("48.8566,2.3522").
nlohmann::ordered_json firestoreValueToJson(const google::firestore::v1::Value &value);
nlohmann::ordered_json firestoreFieldsToJson(
    const google::protobuf::RepeatedPtrField<google::firestore::v1::Document::FieldsEntry> &fields);
DocumentSnapshot firestoreDocumentToSnapshot(const google::firestore::v1::Document &document);

// The reverse, tagged values and bytes included; used for query conditions and for writing
// test data. A tagged value whose text does not parse as its kind becomes null.
google::firestore::v1::Value jsonToFirestoreValue(const nlohmann::ordered_json &json);
void setFirestoreFields(google::firestore::v1::Document *document, const nlohmann::ordered_json &object);

}  // namespace kolvex
