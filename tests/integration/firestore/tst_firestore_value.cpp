// Firestore values → the value tree, from wire bytes as the server sends them.
#include <QtTest>

#include "firebase/firestore/firestore_value.h"

using namespace kolvex;
namespace v1 = google::firestore::v1;
using nlohmann::ordered_json;

namespace {

// Wire bytes of one map entry (field 1 of MapValue / field 2 of Document): key and a string value.
std::string entry(int fieldNumber, const std::string &key, const std::string &text)
{
    // Only the value is left to protobuf; key, tags and lengths are put down by hand, so that
    // order and repeated keys reach the parser exactly as written. entry(1, "a", "1") gives 0A 09,
    // then 0A 01 61 for the key, then 12 04 8A 01 01 31 for the value.
    v1::Value value;
    value.set_string_value(text);
    const std::string valueBytes = value.SerializeAsString();
    std::string body;
    body += char(0x0A);  // key = 1, length-delimited
    // Each length is written as a single byte, which is a complete varint only up to 127. A longer
    // key, value or body would need more bytes and the parse would fail or go astray.
    body += char(key.size());
    body += key;
    body += char(0x12);  // value = 2, length-delimited
    body += char(valueBytes.size());
    body += valueBytes;
    std::string out;
    // Field number shifted over wire type 2 (length-delimited): 1 gives 0x0A, 2 gives 0x12. A
    // number above 15 would need a two-byte tag.
    out += char((fieldNumber << 3) | 2);
    out += char(body.size());
    out += body;
    return out;
}

// The tree as JSON text, with tagged values and bytes written as kind(text) so rows can show them.
QString render(const ordered_json &tree)
{
    // This has to come before dump(), which writes a binary value as an object of bytes and
    // subtype, so the kind and its text would not show.
    if (tree.is_binary()) {
        const char *name = firestoreKindName(tree);
        const std::string text = firestoreBinaryText(tree);
        // A tagged value carries readable text and is shown as it is. Plain bytes have no kind and
        // need not be valid UTF-8, so they are shown as base64.
        const QString shown = firestoreKindOf(tree) ? QString::fromStdString(text)
                                                    : QString::fromLatin1(QByteArray::fromStdString(text).toBase64());
        return QStringLiteral("%1(%2)").arg(QString::fromUtf8(name), shown);
    }
    if (tree.is_array()) {
        QStringList parts;
        for (const auto &element : tree)
            parts << render(element);
        return u'[' + parts.join(u',') + u']';
    }
    if (tree.is_object()) {
        QStringList parts;
        // items() walks an ordered_json in insertion order, so a row's text also pins the order of
        // keys. The key goes through dump() for its quotes and escapes.
        for (const auto &[key, element] : tree.items())
            parts << QString::fromStdString(ordered_json(key).dump()) + u':' + render(element);
        return u'{' + parts.join(u',') + u'}';
    }
    // dump() keeps strings quoted and writes a whole double as 2.0, so a changed type shows in the
    // text.
    return QString::fromStdString(tree.dump());
}

}  // namespace

class FirestoreValueTest : public QObject {
    Q_OBJECT

private slots:
    void mapsKeepWireOrder();
    void kinds_data();
    void kinds();
    void jsonRoundTrip();
};

void FirestoreValueTest::mapsKeepWireOrder()
{
    // Document fields and nested map fields, keys deliberately out of alphabetical order.
    v1::MapValue nested;
    // Concatenated entries parse as successive elements of one repeated field. The fields are a
    // list of entries here; a protobuf map would not keep their order.
    QVERIFY(nested.ParseFromString(entry(1, "zeta", "1") + entry(1, "alpha", "2") + entry(1, "mid", "3")));
    v1::Document document;
    QVERIFY(document.ParseFromString(entry(2, "title", "T") + entry(2, "imageUrl", "u")));
    auto *field = document.add_fields();
    field->set_key("contentBack");
    *field->mutable_value()->mutable_map_value() = nested;
    // The snapshot's id, "s1", is the last segment of this name.
    document.set_name("projects/p/databases/(default)/documents/sets/s1");

    // Through the wire once more, as the Listen stream delivers it.
    v1::Document received;
    QVERIFY(received.ParseFromString(document.SerializeAsString()));
    const DocumentSnapshot snapshot = firestoreDocumentToSnapshot(received);
    QCOMPARE(snapshot.id, QStringLiteral("s1"));
    // Comparing the text checks the order of the fields on both levels, not only their values.
    QCOMPARE(QString::fromStdString(snapshot.data().dump()),
             QStringLiteral(R"({"title":"T","imageUrl":"u","contentBack":{"zeta":"1","alpha":"2","mid":"3"}})"));

    // A key sent twice: the later value wins, in the first one's place (as a map decodes it).
    v1::MapValue twice;
    QVERIFY(twice.ParseFromString(entry(1, "a", "1") + entry(1, "b", "2") + entry(1, "a", "3")));
    v1::Value value;
    *value.mutable_map_value() = twice;
    // The wire holds a=1, b=2, a=3. Overwriting in place gives a=3, b=2; removing and appending
    // would put b first.
    QCOMPARE(QString::fromStdString(firestoreValueToJson(value).dump()), QStringLiteral(R"({"a":"3","b":"2"})"));
}

void FirestoreValueTest::kinds_data()
{
    QTest::addColumn<QByteArray>("valueBytes");
    QTest::addColumn<QString>("json");
    // The value is serialised right here, so the one v below can be changed after each row without
    // touching the rows already added.
    const auto row = [](const char *name, const v1::Value &value, const char *json) {
        QTest::newRow(name) << QByteArray::fromStdString(value.SerializeAsString()) << QString::fromUtf8(json);
    };
    v1::Value v;
    v.set_null_value(google::protobuf::NULL_VALUE);
    row("null", v, "null");
    row("unset is null", v1::Value(), "null");
    // This is -(2^53 + 1), which a double cannot hold: a detour through one would end in 992
    // instead of 993.
    v.set_integer_value(-9007199254740993LL);
    row("integer stays integer", v, "-9007199254740993");
    v.set_double_value(2.0);
    row("double", v, "2.0");
    v.set_boolean_value(false);
    row("boolean", v, "false");
    v.set_string_value("héllo");
    row("string", v, "\"héllo\"");
    v.mutable_timestamp_value()->set_seconds(0);
    row("timestamp whole seconds", v, "a timestamp(1970-01-01T00:00:00Z)");
    // The timestamp is still the set member, so this edits the one from the row before. Whatever
    // is not set again carries over, which is why nanos has to be put back to 0 further down.
    v.mutable_timestamp_value()->set_seconds(1714564800);
    v.mutable_timestamp_value()->set_nanos(1000);
    row("timestamp micros", v, "a timestamp(2024-05-01T12:00:00.000001Z)");
    v.mutable_timestamp_value()->set_seconds(253402300799LL);
    v.mutable_timestamp_value()->set_nanos(999999999);
    row("last timestamp", v, "a timestamp(9999-12-31T23:59:59.999999999Z)");
    // Found by fuzzing: no instant, no text form.
    v.mutable_timestamp_value()->set_seconds(253402300800LL);
    v.mutable_timestamp_value()->set_nanos(0);
    row("timestamp after year 9999 is null", v, "null");
    // The first second of year 1 is -62135596800; this is one second earlier.
    v.mutable_timestamp_value()->set_seconds(-62135596801LL);
    row("timestamp before year 1 is null", v, "null");
    // Back to a valid second, so that nanos alone decides the next two rows. The range runs from 0
    // to 999999999.
    v.mutable_timestamp_value()->set_seconds(0);
    v.mutable_timestamp_value()->set_nanos(-1);
    row("negative nanos is null", v, "null");
    v.mutable_timestamp_value()->set_nanos(1000000000);
    row("a whole second of nanos is null", v, "null");
    // These two bytes are not valid UTF-8, and their base64 uses both + and /, which tells the
    // standard alphabet from the URL one.
    v.set_bytes_value(std::string("\xfb\xff", 2));
    row("bytes", v, "bytes(+/8=)");
    v.set_bytes_value(std::string());
    row("empty bytes", v, "bytes()");
    v.set_reference_value("projects/p/databases/(default)/documents/sets/a");
    row("reference as resource name", v, "a reference(projects/p/databases/(default)/documents/sets/a)");
    v.mutable_geo_point_value()->set_latitude(-33.8688);
    v.mutable_geo_point_value()->set_longitude(151.2093);
    row("geo point", v, "a geo point(-33.8688,151.2093)");
    v.mutable_array_value()->add_values()->set_integer_value(1);
    // An element with no type set becomes null and keeps its place, while the empty array after it
    // stays an array.
    v.mutable_array_value()->add_values();
    v.mutable_array_value()->add_values()->mutable_array_value();
    row("array", v, "[1,null,[]]");
    v.mutable_map_value();
    row("empty map", v, "{}");
    v.mutable_map_value()->add_fields()->set_key("at");
    v.mutable_map_value()->mutable_fields(0)->mutable_value()->mutable_timestamp_value()->set_seconds(60);
    v.mutable_map_value()->add_fields()->set_key("name");
    v.mutable_map_value()->mutable_fields(1)->mutable_value()->set_string_value("x");
    row("timestamp inside a map", v, "{\"at\":a timestamp(1970-01-01T00:01:00Z),\"name\":\"x\"}");
}

void FirestoreValueTest::kinds()
{
    QFETCH(QByteArray, valueBytes);
    QFETCH(QString, json);
    v1::Value value;
    QVERIFY(value.ParseFromArray(valueBytes.constData(), int(valueBytes.size())));
    // One decode serves three checks: its text, whether it is a JSON string, and the way back
    // through jsonToFirestoreValue.
    const ordered_json tree = firestoreValueToJson(value);
    QCOMPARE(render(tree), json);
    // Only a Firestore string becomes text.
    QCOMPARE(tree.is_string(), value.value_type_case() == v1::Value::kStringValue);
    // And every kind is written back as the same kind with the same value.
    QCOMPARE(render(firestoreValueToJson(jsonToFirestoreValue(tree))), json);
}

void FirestoreValueTest::jsonRoundTrip()
{
    // The keys are out of alphabetical order on both levels, and u is 2^64 - 1, beyond a signed
    // 64-bit integer.
    const ordered_json tree = {{"z", 1}, {"a", {{"y", nullptr}, {"b", {true, 1.25, "x"}}}}, {"u", 18446744073709551615ULL}};
    v1::Document document;
    setFirestoreFields(&document, tree);
    ordered_json back = firestoreFieldsToJson(document.fields());
    QCOMPARE(back["z"], tree["z"]);
    // Compared as text, so y must still come before b and 1.25 must still be a double.
    QCOMPARE(back["a"].dump(), tree["a"].dump());
    QVERIFY(back["u"].is_number_integer());  // Firestore integers are signed 64-bit

    // A tagged value whose text is not of its kind is written as null, not as something else.
    QCOMPARE(jsonToFirestoreValue(firestoreTagged(FirestoreKind::timestamp, "yesterday")).value_type_case(),
             v1::Value::kNullValue);
    // A geo point's text is two numbers around a comma: one number alone is refused, and so is a
    // second part that is no number.
    QCOMPARE(jsonToFirestoreValue(firestoreTagged(FirestoreKind::geoPoint, "1.5")).value_type_case(),
             v1::Value::kNullValue);
    QCOMPARE(jsonToFirestoreValue(firestoreTagged(FirestoreKind::geoPoint, "1.5,x")).value_type_case(),
             v1::Value::kNullValue);
}

QTEST_GUILESS_MAIN(FirestoreValueTest)
#include "tst_firestore_value.moc"
