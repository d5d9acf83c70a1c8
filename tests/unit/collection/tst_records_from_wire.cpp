// Records read from a document's wire bytes (as the Listen stream delivers them) are the records
// read from its decoded tree: the same fields, the same absent values, the same error text.
#include <QtTest>

#include "collection/collection_service.h"
#include "collection/document_format_error.h"
#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "firebase/firestore/encoded_value.h"
#include "firebase/firestore/firestore_value.h"

using namespace kolvex;
namespace v1 = google::firestore::v1;
using nlohmann::ordered_json;

namespace {

// Checks that reading records straight from a document's encoded bytes gives the same result as
// decoding the document first. Each row holds serialized bytes and the text expected for the set;
// the test reads the bytes both ways, turns each record or error into text, and compares the two
// texts with each other and with the expectation. Going through text lets one comparison cover
// values, absent fields and error messages alike. A last test converts snapshots that hold several
// documents, some encoded and some decoded.
const char *kName = "projects/p/databases/(default)/documents/sets/s";

// Goes through the protobuf serializer, so the bytes have the real wire form. The name is the same
// for every document and ends in "s", the id that the expected texts begin with.
std::string documentBytes(const ordered_json &fields)
{
    v1::Document document;
    document.set_name(kName);
    setFirestoreFields(&document, fields);
    return document.SerializeAsString();
}

// The outcome of a conversion as text: the record's fields, or the error.
template <typename Convert>
QString outcome(Convert convert)
{
    // Only the format error becomes text. Any other exception leaves this function and fails the
    // test, so an unexpected failure cannot pass for an expected one.
    try {
        return convert();
    } catch (const DocumentFormatError &e) {
        return QStringLiteral("error: ") + e.message();
    }
}

// The quotes keep a missing value apart from a present one: the text absent would print in quotes,
// and an empty text as two quotes.
QString text(const std::optional<QString> &value)
{
    return value ? u'"' + *value + u'"' : QStringLiteral("absent");
}

// Joins the parts with bars in a fixed order: id, title, image URL, image CID, then variants, then
// items. A set with no fields gives s|s|absent|absent, and an item with none gives
// item(,,[],absent,absent). Changing this layout means changing the expected texts of the rows.
QString describe(const SetDocument &set)
{
    QStringList parts{set.id, set.title, text(set.imageUrl), text(set.imageCid)};
    // All values go into one arg() call, which fills the places in a single pass. With chained
    // calls, a value containing something like %2 would itself be filled in.
    for (const VariantDocument &variant : set.variants)
        parts << QStringLiteral("variant(%1,%2,%3,%4)")
                     .arg(variant.variantId, variant.title, text(variant.imageUrl), text(variant.imageCid));
    for (const ItemDocument &item : set.items) {
        QStringList fronts;
        for (const ContentFront &front : item.contentFront)
            fronts << QStringLiteral("%1,%2,%3,%4")
                          .arg(text(front.imageUrl), text(front.imageCid), text(front.backgroundImageUrl),
                               text(front.backgroundImageCid));
        // The two content-back maps are dumped whole, with their keys in stored order, so a
        // difference in key order between the two readers shows as well.
        parts << QStringLiteral("item(%1,%2,[%3],%4,%5)")
                     .arg(item.itemId, item.title, fronts.join(u';'),
                          item.contentBack ? QString::fromStdString(item.contentBack->dump()) : QStringLiteral("absent"),
                          item.variantContentBack ? QString::fromStdString(item.variantContentBack->dump())
                                                  : QStringLiteral("absent"));
    }
    return parts.join(u'|');
}

// Returns the protobuf value and not JSON, because the document assembled by hand further down
// needs the message itself.
v1::Value timestamp(std::int64_t seconds)
{
    v1::Value value;
    value.mutable_timestamp_value()->set_seconds(seconds);
    return value;
}

}  // namespace

class RecordsFromWireTest : public QObject {
    Q_OBJECT

private slots:
    void sameAsFromTree_data();
    void sameAsFromTree();
    void snapshotOfMany();
};

void RecordsFromWireTest::sameAsFromTree_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");  // the set as describe() gives it
    // Serializes the fields at once, so a row carries only bytes and both readers start from the
    // same input.
    const auto row = [](const char *name, const ordered_json &fields, const QString &expected) {
        QTest::newRow(name) << QByteArray::fromStdString(documentBytes(fields)) << expected;
    };
    const auto parse = [](const char *json) { return ordered_json::parse(json); };
    const ordered_json ts = firestoreValueToJson(timestamp(1714564800));
    v1::Value reference;
    reference.set_reference_value("projects/p/databases/(default)/documents/sets/a");
    v1::Value bytes;
    bytes.set_bytes_value("bafy");

    row("empty: id as title", ordered_json::object(), QStringLiteral("s|s|absent|absent"));
    // Items come before variants and title here, yet the expected text has the fixed order of
    // describe(). Variant v1 takes its id as title, the null imageCid of v2 is absent, and the
    // empty second front gives four absent fields after the semicolon.
    row("full set, keys in any order", parse(R"({
        "items": [{"contentBack": {"z": {"imageUrl": "b", "imageCid": "bc"}, "a": 1}, "title": "Item", "itemId": "i1",
                   "contentFront": [{"imageUrl": "u1", "backgroundImageCid": "c2"}, {}],
                   "variantContentBack": {"gold": {"imageUrl": "g"}}}],
        "variants": [{"variantId": "v1"}, {"title": "Two", "variantId": "v2", "imageUrl": "https://v", "imageCid": null}],
        "imageCid": "bafyset", "title": "Set", "imageUrl": "https://s", "ignored": {"deep": [true, 2.5]}})"),
        QStringLiteral(R"(s|Set|"https://s"|"bafyset"|variant(v1,v1,absent,absent)|variant(v2,Two,"https://v",absent)|)"
                       R"(item(i1,Item,["u1",absent,absent,"c2";absent,absent,absent,absent],{"z":{"imageUrl":"b","imageCid":"bc"},"a":1},{"gold":{"imageUrl":"g"}}))"));
    row("nulls are absent", parse(R"({"title": null, "items": null, "variants": [{"variantId": "v", "title": null}]})"),
        QStringLiteral("s|s|absent|absent|variant(v,v,absent,absent)"));
    // The expected text stops early, just where the dump of the timestamp's binary content begins.
    // The rest is not spelled out here, but the two readers are still compared with each other in
    // full.
    row("kinds inside contentBack kept", ordered_json{{"items", {{{"contentBack", {{"at", ts}, {"ref", firestoreValueToJson(reference)}}}}}}},
        QStringLiteral(R"(s|s|absent|absent|item(,,[],{"at":{"bytes":[)"));  // compared by prefix below
    row("number as title", parse(R"({"title": 5})"), QStringLiteral(R"(error: set s: "title" is a number, expected text)"));
    row("map as imageCid", parse(R"({"imageCid": {}})"), QStringLiteral(R"(error: set s: "imageCid" is a map, expected text)"));
    row("variants not an array", parse(R"({"variants": {"v": 1}})"),
        QStringLiteral(R"(error: set s: "variants" is a map, expected an array)"));
    row("items element is text", parse(R"({"items": [{"itemId": "a"}, "text"]})"),
        QStringLiteral(R"(error: set s: "items"[1] is text, expected a map)"));
    // Null means absent only for a key. As an array element it is a value of the wrong type and
    // fails the document, in contrast to the null items in the row above on nulls.
    row("items element is null", parse(R"({"items": [null]})"),
        QStringLiteral(R"(error: set s: "items"[0] is null, expected a map)"));
    row("contentBack not a map", parse(R"({"items": [{"contentBack": [1]}]})"),
        QStringLiteral(R"(error: set s: "items"[0]: "contentBack" is an array, expected a map)"));
    row("number in contentFront", parse(R"({"items": [{"contentFront": [{"imageUrl": 7}]}]})"),
        QStringLiteral(R"(error: set s: "items"[0]: "contentFront"[0]: "imageUrl" is a number, expected text)"));
    row("bool as variant id", parse(R"({"variants": [{"variantId": true}]})"),
        QStringLiteral(R"(error: set s: "variants"[0]: "variantId" is a boolean, expected text)"));
    row("timestamp as title", ordered_json{{"title", ts}}, QStringLiteral(R"(error: set s: "title" is a timestamp, expected text)"));
    row("reference as item id", ordered_json{{"items", {{{"itemId", firestoreValueToJson(reference)}}}}},
        QStringLiteral(R"(error: set s: "items"[0]: "itemId" is a reference, expected text)"));
    row("bytes as imageCid", ordered_json{{"imageCid", firestoreValueToJson(bytes)}},
        QStringLiteral(R"(error: set s: "imageCid" is bytes, expected text)"));
    // Both values are wrong, and items is given first. The error must still name title, since the
    // reader asks for the title before the items, so the message does not depend on how the bytes
    // are laid out.
    row("first bad key in reading order, not wire order", parse(R"({"items": [1], "title": 2})"),
        QStringLiteral(R"(error: set s: "title" is a number, expected text)"));

    // By hand: what the tree builder cannot write.
    std::string outOfRange;
    {
        v1::Document document;
        document.set_name(kName);
        // Fields are added here as separate entries, each with a key and a value, so the same key
        // can occur twice. A JSON map passed to setFirestoreFields could not express that.
        auto *entry = document.add_fields();
        entry->set_key("title");
        *entry->mutable_value() = timestamp(253402300800LL);  // after year 9999: null, so absent
        auto *again = document.add_fields();
        again->set_key("imageUrl");
        again->mutable_value()->set_string_value("first");
        auto *last = document.add_fields();
        last->set_key("imageUrl");
        last->mutable_value()->set_string_value("last");  // a repeated key: the last value
        outOfRange = document.SerializeAsString();
    }
    // The out-of-range title counts as absent, so the id "s" takes its place. Of the two imageUrl
    // entries the later one wins, and imageCid was never written.
    QTest::newRow("timestamp out of range is absent; repeated key reads its last value")
        << QByteArray::fromStdString(outOfRange) << QStringLiteral(R"(s|s|"last"|absent)");
}

void RecordsFromWireTest::sameAsFromTree()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const std::string wire = bytes.toStdString();
    // All rows must count as plain, including the one with the repeated key and the out-of-range
    // timestamp.
    QVERIFY(encodedDocumentIsPlain(wire));
    v1::Document parsed;
    QVERIFY(parsed.ParseFromString(wire));
    const DocumentSnapshot fromTree = firestoreDocumentToSnapshot(parsed);
    // Path and id are taken from the decoded snapshot, leaving the source of the fields as the
    // only difference between the two.
    const DocumentSnapshot fromWire = DocumentSnapshot::fromEncoded(fromTree.path, fromTree.id, wire);
    // Makes sure that the snapshots really are in different forms. If both were decoded trees, the
    // comparison below would hold without touching the wire reader.
    QVERIFY(!fromTree.encoded());
    QVERIFY(fromWire.encoded());

    const QString treeSet = outcome([&] { return describe(SetDocument::fromSnapshot(fromTree)); });
    const QString wireSet = outcome([&] { return describe(SetDocument::fromSnapshot(fromWire)); });
    // Agreement comes first, then the expected text, since two readers could agree on the same
    // wrong result. The second check looks at the start only, because one row gives just the
    // beginning of its text.
    QCOMPARE(wireSet, treeSet);
    QVERIFY2(treeSet.startsWith(expected), qPrintable(treeSet));

    // Prints read the same two keys by the same rules.
    const auto print = [](const DocumentSnapshot &document) {
        // A failed print also becomes text, so the two forms must agree on errors as well as on
        // ids.
        return outcome([&] {
            const OwnedPrint p = OwnedPrint::fromSnapshot(document);
            return p.itemId + u'|' + p.variantId;
        });
    };
    QCOMPARE(print(fromWire), print(fromTree));
}

void RecordsFromWireTest::snapshotOfMany()
{
    // A snapshot mixing both forms converts in order; one bad document fails it whole.
    const auto wire = [](const QString &id, const ordered_json &fields) {
        return DocumentSnapshot::fromEncoded(QStringLiteral("sets/") + id, id, documentBytes(fields));
    };
    // The decoded document sits between two encoded ones, so the check on order also covers the
    // switch between forms. It has no title and must take its id "b".
    const QuerySnapshot good{wire(QStringLiteral("a"), {{"title", "A"}}),
                             DocumentSnapshot(QStringLiteral("sets/b"), QStringLiteral("b"), ordered_json::object()),
                             wire(QStringLiteral("c"), {{"items", {{{"itemId", "i"}}}}})};
    const QList<SetDocument> sets = setsFromSnapshot(good);
    QCOMPARE(sets.size(), 3);
    QCOMPARE(sets[0].title, QStringLiteral("A"));
    QCOMPARE(sets[1].title, QStringLiteral("b"));
    QCOMPARE(sets[2].items.size(), 1);
    QCOMPARE(sets[2].items[0].itemId, QStringLiteral("i"));

    // The braces around "x" and 1 make one-element arrays: a text where an item map belongs, and
    // an array where a variant id belongs. The valid document ahead of each must not keep the call
    // from throwing.
    const QuerySnapshot bad{wire(QStringLiteral("a"), {{"title", "A"}}), wire(QStringLiteral("b"), {{"items", {"x"}}})};
    QVERIFY_THROWS_EXCEPTION(DocumentFormatError, setsFromSnapshot(bad));
    const QuerySnapshot prints{wire(QStringLiteral("p1"), {{"itemId", "i"}}), wire(QStringLiteral("p2"), {{"variantId", {1}}})};
    QVERIFY_THROWS_EXCEPTION(DocumentFormatError, printsFromSnapshot(prints));
}

// A core application is enough, as nothing here needs a GUI. The .moc include has to follow the
// class, whose meta-object code it brings in.
QTEST_GUILESS_MAIN(RecordsFromWireTest)
#include "tst_records_from_wire.moc"
