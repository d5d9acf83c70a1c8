#include "firebase/firestore/firestore_value.h"

#include <google/protobuf/util/time_util.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace kolvex {
namespace v1 = google::firestore::v1;
using nlohmann::ordered_json;

namespace {

std::string shortestDecimal(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<double> parseDecimal(std::string_view text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A tagged value back to its Firestore kind; false when its text is not of that kind.
bool taggedToFirestoreValue(FirestoreKind kind, const std::string &text, v1::Value *value)
{
    switch (kind) {
    case FirestoreKind::timestamp:
        return google::protobuf::util::TimeUtil::FromString(text, value->mutable_timestamp_value());
    case FirestoreKind::reference:
        value->set_reference_value(text);
        return true;
    case FirestoreKind::geoPoint: {
        const auto comma = text.find(',');
        if (comma == std::string::npos)
            return false;
        const auto latitude = parseDecimal(std::string_view(text).substr(0, comma));
        const auto longitude = parseDecimal(std::string_view(text).substr(comma + 1));
        if (!latitude || !longitude)
            return false;
        value->mutable_geo_point_value()->set_latitude(*latitude);
        value->mutable_geo_point_value()->set_longitude(*longitude);
        return true;
    }
    }
    return false;
}

template <typename Entries>
ordered_json entriesToJson(const Entries &entries)
{
    ordered_json object = ordered_json::object();
    // Repeated entries keep wire order; a repeated key replaces the value in place, as a map would.
    for (const auto &entry : entries)
        object[entry.key()] = firestoreValueToJson(entry.value());
    return object;
}

}  // namespace

ordered_json firestoreTagged(FirestoreKind kind, const std::string &text)
{
    return ordered_json::binary(ordered_json::binary_t::container_type(text.begin(), text.end()),
                                static_cast<std::uint8_t>(kind));
}

ordered_json firestoreBytes(const std::string &bytes)
{
    return ordered_json::binary(ordered_json::binary_t::container_type(bytes.begin(), bytes.end()));
}

std::optional<FirestoreKind> firestoreKindOf(const ordered_json &value)
{
    if (!value.is_binary() || !value.get_binary().has_subtype())
        return std::nullopt;
    switch (value.get_binary().subtype()) {
    case static_cast<std::uint8_t>(FirestoreKind::timestamp):
        return FirestoreKind::timestamp;
    case static_cast<std::uint8_t>(FirestoreKind::reference):
        return FirestoreKind::reference;
    case static_cast<std::uint8_t>(FirestoreKind::geoPoint):
        return FirestoreKind::geoPoint;
    default:
        return std::nullopt;
    }
}

std::string firestoreBinaryText(const ordered_json &value)
{
    if (!value.is_binary())
        return {};
    const auto &bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

const char *firestoreKindName(const ordered_json &value)
{
    if (!value.is_binary())
        return nullptr;
    if (const auto kind = firestoreKindOf(value)) {
        switch (*kind) {
        case FirestoreKind::timestamp:
            return "a timestamp";
        case FirestoreKind::reference:
            return "a reference";
        case FirestoreKind::geoPoint:
            return "a geo point";
        }
    }
    return "bytes";
}

ordered_json firestoreValueToJson(const v1::Value &value)
{
    switch (value.value_type_case()) {
    case v1::Value::kNullValue:
    case v1::Value::VALUE_TYPE_NOT_SET:
        return nullptr;
    case v1::Value::kBooleanValue:
        return value.boolean_value();
    case v1::Value::kIntegerValue:
        return static_cast<std::int64_t>(value.integer_value());
    case v1::Value::kDoubleValue:
        return value.double_value();
    case v1::Value::kStringValue:
        return value.string_value();
    case v1::Value::kTimestampValue:
        return firestoreTagged(FirestoreKind::timestamp,
                               google::protobuf::util::TimeUtil::ToString(value.timestamp_value()));
    case v1::Value::kReferenceValue:
        return firestoreTagged(FirestoreKind::reference, value.reference_value());
    case v1::Value::kBytesValue:
        return firestoreBytes(value.bytes_value());
    case v1::Value::kGeoPointValue:
        return firestoreTagged(FirestoreKind::geoPoint, shortestDecimal(value.geo_point_value().latitude()) + ","
                                                            + shortestDecimal(value.geo_point_value().longitude()));
    case v1::Value::kArrayValue: {
        ordered_json array = ordered_json::array();
        for (const auto &element : value.array_value().values())
            array.push_back(firestoreValueToJson(element));
        return array;
    }
    case v1::Value::kMapValue:
        return entriesToJson(value.map_value().fields());
    }
    return nullptr;
}

ordered_json firestoreFieldsToJson(const google::protobuf::RepeatedPtrField<v1::Document::FieldsEntry> &fields)
{
    return entriesToJson(fields);
}

DocumentSnapshot firestoreDocumentToSnapshot(const v1::Document &document)
{
    const std::string &name = document.name();
    const auto slash = name.rfind('/');
    return DocumentSnapshot(QString::fromStdString(name),
                            QString::fromStdString(slash == std::string::npos ? name : name.substr(slash + 1)),
                            firestoreFieldsToJson(document.fields()));
}

v1::Value jsonToFirestoreValue(const ordered_json &json)
{
    v1::Value value;
    switch (json.type()) {
    case ordered_json::value_t::null:
    case ordered_json::value_t::discarded:
        value.set_null_value(google::protobuf::NULL_VALUE);
        break;
    case ordered_json::value_t::boolean:
        value.set_boolean_value(json.get<bool>());
        break;
    case ordered_json::value_t::number_integer:
        value.set_integer_value(json.get<std::int64_t>());
        break;
    case ordered_json::value_t::number_unsigned:
        value.set_integer_value(static_cast<std::int64_t>(json.get<std::uint64_t>()));
        break;
    case ordered_json::value_t::number_float:
        value.set_double_value(json.get<double>());
        break;
    case ordered_json::value_t::string:
        value.set_string_value(json.get<std::string>());
        break;
    case ordered_json::value_t::binary:
        if (const auto kind = firestoreKindOf(json)) {
            if (!taggedToFirestoreValue(*kind, firestoreBinaryText(json), &value))
                value.set_null_value(google::protobuf::NULL_VALUE);
        } else {
            value.set_bytes_value(firestoreBinaryText(json));
        }
        break;
    case ordered_json::value_t::array: {
        auto *array = value.mutable_array_value();
        for (const auto &element : json)
            *array->add_values() = jsonToFirestoreValue(element);
        break;
    }
    case ordered_json::value_t::object: {
        auto *map = value.mutable_map_value();
        for (const auto &[key, element] : json.items()) {
            auto *entry = map->add_fields();
            entry->set_key(key);
            *entry->mutable_value() = jsonToFirestoreValue(element);
        }
        break;
    }
    }
    return value;
}

void setFirestoreFields(v1::Document *document, const ordered_json &object)
{
    document->clear_fields();
    for (const auto &[key, element] : object.items()) {
        auto *entry = document->add_fields();
        entry->set_key(key);
        *entry->mutable_value() = jsonToFirestoreValue(element);
    }
}

}  // namespace kolvex
