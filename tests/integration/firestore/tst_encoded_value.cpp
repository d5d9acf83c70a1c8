// Documents read in place from their wire bytes, as the Listen stream delivers them: the same
// values as the protobuf-decoded tree, or a refusal that hands the bytes to protobuf.
#include <QtTest>

#include <cmath>

#include "firebase/firestore/encoded_value.h"
#include "firebase/firestore/firestore_value.h"
#include "firebase/firestore/listen_call.h"

using namespace kolvex;
namespace v1 = google::firestore::v1;
using nlohmann::ordered_json;

namespace {

// Seven bits a byte, lowest first, with the high bit set on every byte but the last. 300 gives
// 0xAC 0x02: 0x2C with the high bit, then 300 >> 7 = 2. Zero skips the loop and still gives one
// byte.
std::string varint(std::uint64_t value)
{
    std::string out;
    while (value >= 0x80) {
        out += char((value & 0x7f) | 0x80);
        value >>= 7;
    }
    out += char(value);
    return out;
}

// The tag is the field number shifted by three with wire type 2. It goes through varint because
// fields from 16 up need two bytes: field 17 gives 138, written 0x8A 0x01. The bytes go in
// unchecked, so rows can nest malformed ones.
std::string delimited(int field, const std::string &bytes)
{
    return varint(std::uint64_t(field) << 3 | 2) + varint(bytes.size()) + bytes;
}

std::string stringValue(const std::string &text)
{
    return delimited(17, text);
}

// A Document's fields entry (field 2) with key and value bytes.
std::string documentEntry(const std::string &key, const std::string &valueBytes)
{
    return delimited(2, delimited(1, key) + delimited(2, valueBytes));
}

// Field 6 of a Value is map_value, whose entries are field 1, each with its key in 1 and its value
// in 2. The entries come as a vector of pairs, not a map, so that their order and repeated keys
// reach the bytes as given.
std::string mapValue(const std::vector<std::pair<std::string, std::string>> &entries)
{
    std::string body;
    for (const auto &[key, value] : entries)
        body += delimited(1, delimited(1, key) + delimited(2, value));
    return delimited(6, body);
}

// The tree as protobuf decodes the same bytes.
std::optional<ordered_json> protobufTree(const std::string &documentBytes)
{
    // The reference result for both groups of rows. Parsing fails on broken framing and on invalid
    // UTF-8 in a proto3 string; nullopt stands for that failure.
    v1::Document document;
    if (!document.ParseFromString(documentBytes))
        return std::nullopt;
    return firestoreFieldsToJson(document.fields());
}

v1::Value timestampValue(std::int64_t seconds, std::int32_t nanos)
{
    v1::Value value;
    value.mutable_timestamp_value()->set_seconds(seconds);
    value.mutable_timestamp_value()->set_nanos(nanos);
    return value;
}

}  // namespace

// Each _data slot fills the rows for the slot of the same name, and QtTest runs that slot once per
// row. The two groups split on encodedDocumentIsPlain: what it accepts must read as protobuf reads
// it, what it refuses is left to protobuf.
class EncodedValueTest : public QObject {
    Q_OBJECT

private slots:
    void sameTreeAsProtobuf_data();
    void sameTreeAsProtobuf();
    void refusedForProtobuf_data();
    void refusedForProtobuf();
    void listenDocumentChange();
    void listenDocumentNotPlain();
    void snapshotEquality();
};

void EncodedValueTest::sameTreeAsProtobuf_data()
{
    QTest::addColumn<QByteArray>("documentBytes");
    const auto row = [](const char *name, const ordered_json &fields) {
        v1::Document document;
        document.set_name("projects/p/databases/(default)/documents/sets/s1");
        setFirestoreFields(&document, fields);
        QTest::newRow(name) << QByteArray::fromStdString(document.SerializeAsString());
    };
    row("empty", ordered_json::object());
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a reader that went through double
    // would end in 992 and fail. The text has a two-byte UTF-8 character, so the text check sees
    // more than ASCII.
    row("scalars", ordered_json{{"t", "héllo"}, {"i", -9007199254740993LL}, {"d", 2.5}, {"b", false}, {"n", nullptr}});
    row("keys out of order, nested",
        ordered_json{{"zeta", {{"y", 1}, {"b", {{"k", "v"}, {"a", ordered_json::array({1, "x", nullptr})}}}}}, {"alpha", 2}});
    // Kinds JSON has no type for, carried as tagged values. The 1000 nanos are one microsecond,
    // below the millisecond. The raw bytes need an explicit length because the first one is NUL.
    row("tagged kinds", ordered_json{{"at", firestoreValueToJson(timestampValue(1714564800, 1000))},
                                     {"ref", firestoreTagged(FirestoreKind::reference, "projects/p/databases/(default)/documents/a/b")},
                                     {"geo", firestoreTagged(FirestoreKind::geoPoint, "-33.8688,151.2093")},
                                     {"raw", firestoreBytes(std::string("\0\xff", 2))}});
    row("empty containers", ordered_json{{"a", ordered_json::array()}, {"m", ordered_json::object()}, {"s", ""}});

    // Values the tree builder cannot write: made by hand.
    const auto raw = [](const char *name, const std::string &bytes) {
        QTest::newRow(name) << QByteArray::fromStdString(bytes);
    };
    raw("timestamp after year 9999 is null",
        documentEntry("t", timestampValue(253402300800LL, 0).SerializeAsString()));
    raw("negative nanos is null", documentEntry("t", timestampValue(0, -1).SerializeAsString()));
    raw("value with no kind is null", documentEntry("v", ""));
    raw("entry without value is null", delimited(2, delimited(1, "k")));
    // The expected tree is a: 3, b: 2. The later value replaces the first without moving the key,
    // so a reader that appended, or stopped at the first match, would differ.
    raw("repeated key: last value in the first place",
        documentEntry("a", stringValue("1")) + documentEntry("b", stringValue("2")) + documentEntry("a", stringValue("3")));
    raw("repeated key inside a map",
        documentEntry("m", mapValue({{"x", stringValue("1")}, {"y", stringValue("2")}, {"x", stringValue("3")}})));
    // The entries of fields need not lie together: the name and field 4, the update time, stand
    // between a and b here. The two bytes of field 4 are a Timestamp with seconds = 1 (tag 0x08,
    // value 1).
    raw("name and times around the fields",
        documentEntry("a", stringValue("1")) + delimited(1, "projects/p/databases/(default)/documents/c/d")
            + delimited(4, std::string("\x08\x01", 2)) + documentEntry("b", stringValue("2")));
}

void EncodedValueTest::sameTreeAsProtobuf()
{
    QFETCH(QByteArray, documentBytes);
    const std::string bytes = documentBytes.toStdString();
    QVERIFY(encodedDocumentIsPlain(bytes));
    const std::optional<ordered_json> expected = protobufTree(bytes);
    QVERIFY(expected);
    // Compared as dumped text, which shows the key order and tells 1 from 1.0, where == on the
    // JSON numbers would call them equal.
    QCOMPARE(QString::fromStdString(EncodedValue::documentFields(bytes).toJson().dump()),
             QString::fromStdString(expected->dump()));
    // A snapshot keeping the bytes shows the same tree.
    const DocumentSnapshot snapshot = DocumentSnapshot::fromEncoded(QStringLiteral("p"), QStringLiteral("id"), bytes);
    QVERIFY(snapshot.encoded());
    QCOMPARE(QString::fromStdString(snapshot.data().dump()), QString::fromStdString(expected->dump()));
    // Each field looked up alone reads as its place in the tree.
    for (const auto &[key, value] : expected->items())
        QCOMPARE(EncodedValue::documentFields(bytes).find(key).toJson().dump(), value.dump());
}

void EncodedValueTest::refusedForProtobuf_data()
{
    QTest::addColumn<QByteArray>("documentBytes");
    QTest::addColumn<bool>("protobufParses");
    const auto row = [](const char *name, const std::string &bytes, bool parses) {
        QTest::newRow(name) << QByteArray::fromStdString(bytes) << parses;
    };
    // Protobuf reads these its own way (a later kind wins, messages merge, unknown fields kept).
    row("two kinds in one value", documentEntry("v", stringValue("a") + mapValue({{"k", stringValue("b")}})), true);
    row("map sent twice merges", documentEntry("v", mapValue({{"a", stringValue("1")}}) + mapValue({{"b", stringValue("2")}})), true);
    row("entry with two values", delimited(2, delimited(1, "k") + delimited(2, stringValue("a")) + delimited(2, stringValue("b"))), true);
    row("unknown field in a value", documentEntry("v", delimited(40, "x")), true);
    row("known field, other wire type", documentEntry("v", varint(17 << 3 | 0) + varint(5)), true);
    row("name twice", delimited(1, "a/b") + delimited(1, "a/c"), true);
    // Each map adds up to three message levels: the MapValue, its entry and the inner Value. With
    // the outer entry and value, 30 maps come to at most 2 + 30 * 3 = 92, under protobuf's default
    // limit of 100, so protobuf still parses it. A few more rounds could pass that limit and turn
    // the expected true into false.
    std::string deep = stringValue("x");
    for (int i = 0; i < 30; ++i)
        deep = mapValue({{"k", deep}});
    row("deeper than the fast reader goes", documentEntry("d", deep), true);
    // And these not at all: the Listen answer that holds them fails as before.
    row("invalid UTF-8 in text", documentEntry("v", stringValue("\xff\xfe")), false);
    // 0xED 0xA0 0x80 would be U+D800, half of a surrogate pair, which UTF-8 forbids. Keys are
    // checked like values, and so is the name in the next row, where 0xC0 0xAF is a two-byte form
    // of the slash.
    row("surrogate in a key", documentEntry("\xed\xa0\x80", stringValue("x")), false);
    row("overlong UTF-8 in a name", delimited(1, "\xc0\xaf"), false);
    row("truncated", documentEntry("v", stringValue("abc")).substr(0, 6), false);
    row("length past the end", varint(2 << 3 | 2) + varint(100) + "x", false);
}

void EncodedValueTest::refusedForProtobuf()
{
    QFETCH(QByteArray, documentBytes);
    QFETCH(bool, protobufParses);
    const std::string bytes = documentBytes.toStdString();
    QVERIFY(!encodedDocumentIsPlain(bytes));
    QCOMPARE(protobufTree(bytes).has_value(), protobufParses);
}

void EncodedValueTest::listenDocumentChange()
{
    v1::ListenResponse sent;
    auto *change = sent.mutable_document_change();
    change->add_target_ids(2);
    change->add_removed_target_ids(7);
    auto *document = change->mutable_document();
    document->set_name("projects/p/databases/(default)/documents/sets/s1");
    document->mutable_update_time()->set_seconds(1700000000);
    setFirestoreFields(document, ordered_json{{"title", "T"}, {"items", ordered_json::array({{{"itemId", "i"}}})}});
    // The same document again in a second part: protobuf merges the two, adding its fields.
    v1::ListenResponse second;
    setFirestoreFields(second.mutable_document_change()->mutable_document(), ordered_json{{"extra", 1}});

    // Two serialized messages joined end to end are, to protobuf, one message with the later
    // merged into the earlier. The first round has one part; the second must give title, items and
    // extra, and still count as encoded.
    for (const std::string &wire : {sent.SerializeAsString(), sent.SerializeAsString() + second.SerializeAsString()}) {
        v1::ListenResponse response;
        QVERIFY(response.ParseFromString(wire));
        v1::ListenResponseEncoded encoded;
        QVERIFY(encoded.ParseFromString(wire));
        ListenMessage message;
        QVERIFY(readListenResponse(encoded, message));
        QVERIFY(message.document);
        QVERIFY(message.document->encoded());
        QCOMPARE(message.document->id, QStringLiteral("s1"));
        QCOMPARE(message.document->path, QString::fromStdString(document->name()));
        QCOMPARE(message.document->data().dump(),
                 firestoreFieldsToJson(response.document_change().document().fields()).dump());
        // The response keeps everything but the fields, as the watch state and the log read it.
        response.mutable_document_change()->mutable_document()->clear_fields();
        // Target ID 2, removed ID 7, the name and the update time must therefore all survive in
        // message.response, while the fields travel in message.document.
        QCOMPARE(message.response.SerializeAsString(), response.SerializeAsString());
    }

    // Other answers pass through as they are.
    v1::ListenResponse current;
    current.mutable_target_change()->set_target_change_type(v1::TargetChange::CURRENT);
    current.mutable_target_change()->add_target_ids(2);
    current.mutable_target_change()->set_resume_token("token");
    v1::ListenResponseEncoded encoded;
    QVERIFY(encoded.ParseFromString(current.SerializeAsString()));
    ListenMessage message;
    QVERIFY(readListenResponse(encoded, message));
    QVERIFY(!message.document);
    QCOMPARE(message.response.SerializeAsString(), current.SerializeAsString());
}

void EncodedValueTest::listenDocumentNotPlain()
{
    // A document protobuf reads its own way is decoded by protobuf, as one it cannot read fails.
    const std::string name = "projects/p/databases/(default)/documents/sets/s2";
    // The second kind is field 1, boolean_value, with the varint 1. In a oneof the last kind on
    // the wire wins, so protobuf reads true and drops the text.
    const std::string twoKinds = delimited(1, name) + documentEntry("v", stringValue("a") + varint(1 << 3) + varint(1));
    const std::string badText = delimited(1, name) + documentEntry("v", stringValue("\xff"));
    const auto answer = [](const std::string &documentBytes) {
        std::string change = delimited(1, documentBytes) + varint(5 << 3) + varint(2);
        return delimited(3, change);
    };

    v1::ListenResponseEncoded encoded;
    QVERIFY(encoded.ParseFromString(answer(twoKinds)));
    ListenMessage message;
    QVERIFY(readListenResponse(encoded, message));
    QVERIFY(message.document);
    QVERIFY(!message.document->encoded());
    QCOMPARE(message.document->id, QStringLiteral("s2"));
    QCOMPARE(QString::fromStdString(message.document->data().dump()), QStringLiteral(R"({"v":true})"));
    QCOMPARE(message.response.document_change().target_ids_size(), 1);
    // The fields leave the response on this path too, so its reader finds the same shape whichever
    // way the document was decoded.
    QCOMPARE(message.response.document_change().document().fields_size(), 0);

    v1::ListenResponse asBefore;
    QVERIFY(!asBefore.ParseFromString(answer(badText)));
    // ListenResponseEncoded parses even with the bad text, since it does not decode the document.
    // The failure has to come from readListenResponse instead, as false, where the ordinary
    // ListenResponse already fails in ParseFromString.
    QVERIFY(encoded.ParseFromString(answer(badText)));
    QVERIFY(!readListenResponse(encoded, message));
}

void EncodedValueTest::snapshotEquality()
{
    // The update time is a parameter so that two documents can differ in their bytes and agree in
    // their fields: equality cannot be a comparison of the whole buffers.
    const auto bytes = [](const ordered_json &fields, std::int64_t updated) {
        v1::Document document;
        document.set_name("projects/p/databases/(default)/documents/sets/s");
        document.mutable_update_time()->set_seconds(updated);
        setFirestoreFields(&document, fields);
        return document.SerializeAsString();
    };
    const auto snapshot = [](const std::string &documentBytes) {
        return DocumentSnapshot::fromEncoded(QStringLiteral("p/s"), QStringLiteral("s"), documentBytes);
    };
    const ordered_json fields{{"a", 1}, {"b", {{"c", "d"}}}};
    // Equal fields are equal whatever the document's times; any other field or order differs.
    QVERIFY(snapshot(bytes(fields, 1)) == snapshot(bytes(fields, 2)));
    QVERIFY(!(snapshot(bytes(fields, 1)) == snapshot(bytes(ordered_json{{"a", 1}, {"b", {{"c", "e"}}}}, 1))));
    // Order counts, as it does in ordered_json, whose objects are lists of pairs.
    QVERIFY(!(snapshot(bytes(fields, 1)) == snapshot(bytes(ordered_json{{"b", {{"c", "d"}}}, {"a", 1}}, 1))));
    QVERIFY(!(snapshot(bytes(fields, 1)) == snapshot(bytes(ordered_json{{"a", 1}}, 1))));
    // A snapshot from a tree compares by its tree.
    QVERIFY(snapshot(bytes(fields, 1)) == DocumentSnapshot(QStringLiteral("p/s"), QStringLiteral("s"), fields));
    QVERIFY(!(snapshot(bytes(fields, 1)) == DocumentSnapshot(QStringLiteral("p/s"), QStringLiteral("s"), ordered_json{{"a", 2}})));
}

// A QCoreApplication is enough, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(EncodedValueTest)
#include "tst_encoded_value.moc"
