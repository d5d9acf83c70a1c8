#include "firebase/firestore/firestore_value.h"

#include <QByteArray>

#include <google/protobuf/util/time_util.h>

#include <charconv>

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
        return google::protobuf::util::TimeUtil::ToString(value.timestamp_value());
    case v1::Value::kReferenceValue:
        return value.reference_value();
    case v1::Value::kBytesValue: {
        const std::string &bytes = value.bytes_value();
        return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
    }
    case v1::Value::kGeoPointValue:
        return shortestDecimal(value.geo_point_value().latitude()) + ","
            + shortestDecimal(value.geo_point_value().longitude());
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
        value.set_bytes_value(std::string(json.get_binary().begin(), json.get_binary().end()));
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
