// Document maps → collection records, by the typing rules: absent = missing or null; a present
// value of the wrong type fails the conversion of its document.
#include <QtTest>

#include "collection/collection_service.h"
#include "collection/document_format_error.h"
#include "collection/owned_print.h"
#include "collection/set_document.h"
#include "firebase/firestore/firestore_value.h"

using namespace kolvex;
using nlohmann::ordered_json;

// Checks how document maps become prints, variants, content fronts, items and sets, and what
// happens when a value has the wrong type. Most checks are table-driven: a slot ending in _data
// fills rows, and QTest runs the slot of the same name once per row, which fetches its columns by
// name and compares the converted record or error text. The later tests move from single documents
// to whole snapshots, first through the one-shot functions and then through a converter that
// remembers its previous snapshot. The two metatype declarations let JSON values and optional
// strings serve as column types in those tables.
Q_DECLARE_METATYPE(nlohmann::ordered_json)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Every document gets a path under sets, prints included; what the tests vary is the id and the
// decoded tree. The id matters because it stands in for a missing set title and appears in error
// messages.
DocumentSnapshot doc(const QString &id, const ordered_json &data)
{
    return DocumentSnapshot(QStringLiteral("projects/p/databases/(default)/documents/sets/") + id, id, data);
}

ordered_json parse(const char *json)
{
    return ordered_json::parse(json);
}

// Values of the Firestore kinds a JSON text cannot hold, as the Listen client decodes them.
namespace v1 = google::firestore::v1;
// This value and the three after it are built as protobuf messages and passed through
// firestoreValueToJson, so the tests hold no copy of how such a kind is represented in JSON. A
// change to that representation reaches them by itself.
ordered_json timestamp()
{
    v1::Value v;
    v.mutable_timestamp_value()->set_seconds(1714564800);
    return firestoreValueToJson(v);
}
ordered_json reference()
{
    v1::Value v;
    v.set_reference_value("projects/p/databases/(default)/documents/sets/a");
    return firestoreValueToJson(v);
}
ordered_json bytes()
{
    v1::Value v;
    // These are characters that would make a fine imageCid as text. Only the kind of the value
    // differs, so a conversion that looked at the content alone would wrongly accept it.
    v.set_bytes_value("bafy");
    return firestoreValueToJson(v);
}
ordered_json geoPoint()
{
    v1::Value v;
    v.mutable_geo_point_value()->set_latitude(48.8566);
    // The second mutable call returns the same geo point as the first, so setting the longitude
    // keeps the latitude.
    v.mutable_geo_point_value()->set_longitude(2.3522);
    return firestoreValueToJson(v);
}

}  // namespace

// QTest finds the private slots through the meta-object and runs them in the order declared. A
// _data slot is not a test of its own: it must carry the exact name of its test plus the suffix,
// or the test finds no rows to fetch.
class RecordConversionsTest : public QObject {
    Q_OBJECT

private slots:
    void ownedPrint_data();
    void ownedPrint();
    void variant_data();
    void variant();
    void contentFront_data();
    void contentFront();
    void item();
    void setDocument();
    void wrongTypes_data();
    void wrongTypes();
    void snapshotFailsWholeOrSkips();
    void converterKeepsUnchangedRecords_data();
    void converterKeepsUnchangedRecords();
};

void RecordConversionsTest::ownedPrint_data()
{
    // Each row must stream its values in the order and with the types of these columns. A plain
    // string literal is stored as a QString, which is why the ids below need no wrapping.
    QTest::addColumn<ordered_json>("data");
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<QString>("variantId");
    QTest::newRow("both") << parse(R"({"ownerId":"u1","itemId":"i1","variantId":"v1"})") << "i1" << "v1";
    // A print without ids is still a valid record: missing ids read as empty strings rather than
    // raising an error.
    QTest::newRow("none") << parse(R"({"ownerId":"u1"})") << "" << "";
    QTest::newRow("null is absent") << parse(R"({"itemId":null,"variantId":"v2"})") << "" << "v2";
    QTest::newRow("other keys ignored") << parse(R"({"itemId":"i","extra":[1,2],"variantId":"v"})") << "i" << "v";
}

void RecordConversionsTest::ownedPrint()
{
    QFETCH(ordered_json, data);
    QFETCH(QString, itemId);
    QFETCH(QString, variantId);
    // The parentheses around the expected record are needed: the preprocessor does not treat
    // braces as grouping, so the comma between the two ids would otherwise split the macro's
    // arguments.
    QCOMPARE(OwnedPrint::fromSnapshot(doc("p1", data)), (OwnedPrint{itemId, variantId}));
}

void RecordConversionsTest::variant_data()
{
    QTest::addColumn<ordered_json>("map");
    QTest::addColumn<QString>("variantId");
    QTest::addColumn<QString>("title");
    // An optional column keeps "absent" apart from "present but empty", which a plain QString
    // compared with an empty literal could not do.
    QTest::addColumn<std::optional<QString>>("imageUrl");
    QTest::addColumn<std::optional<QString>>("imageCid");
    // A named variable rather than std::nullopt, because streaming std::nullopt would store its
    // own type and not match the column's std::optional<QString>.
    const std::optional<QString> none;
    // The optional values are wrapped explicitly: a bare literal would be stored as a QString and
    // fail the column's type check.
    QTest::newRow("full") << parse(R"({"variantId":"gold","title":"Gold","imageUrl":"https://u","imageCid":"bafy"})")
                          << "gold" << "Gold" << std::optional<QString>("https://u") << std::optional<QString>("bafy");
    QTest::newRow("title falls back to id") << parse(R"({"variantId":"gold"})") << "gold" << "gold" << none << none;
    QTest::newRow("null title falls back to id") << parse(R"({"variantId":"gold","title":null})") << "gold" << "gold"
                                                 << none << none;
    QTest::newRow("neither") << parse(R"({})") << "" << "" << none << none;
    // The fallback works in one direction only. A missing title takes the id, but a missing id
    // stays empty even when there is a title.
    QTest::newRow("title without id") << parse(R"({"title":"T"})") << "" << "T" << none << none;
    QTest::newRow("url without cid") << parse(R"({"variantId":"v","imageUrl":"https://u"})") << "v" << "v"
                                     << std::optional<QString>("https://u") << none;
    // Only an absent title falls back to the id. Here the title is present with no characters, so
    // it stays empty although the id is "v".
    QTest::newRow("empty text is present") << parse(R"({"variantId":"v","title":""})") << "v" << "" << none << none;
}

void RecordConversionsTest::variant()
{
    QFETCH(ordered_json, map);
    QFETCH(QString, variantId);
    QFETCH(QString, title);
    QFETCH(std::optional<QString>, imageUrl);
    QFETCH(std::optional<QString>, imageCid);
    QCOMPARE(VariantDocument::fromMap(map), (VariantDocument{variantId, title, imageUrl, imageCid}));
}

void RecordConversionsTest::contentFront_data()
{
    QTest::addColumn<ordered_json>("map");
    // The expected value is a whole record, with its fields in the order image URL, image CID,
    // background URL, background CID.
    QTest::addColumn<ContentFront>("expected");
    // The URL and the CID of a picture are independent: one may be present without the other, and
    // neither is derived from the other.
    QTest::newRow("url without cid") << parse(R"({"imageUrl":"https://a"})")
                                     << ContentFront{QStringLiteral("https://a"), std::nullopt, std::nullopt, std::nullopt};
    QTest::newRow("all four") << parse(R"({"imageUrl":"u1","imageCid":"c1","backgroundImageUrl":"u2","backgroundImageCid":"c2"})")
                              << ContentFront{QStringLiteral("u1"), QStringLiteral("c1"), QStringLiteral("u2"),
                                              QStringLiteral("c2")};
    QTest::newRow("background only, nulls") << parse(R"({"imageUrl":null,"backgroundImageCid":"c2"})")
                                            << ContentFront{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("c2")};
    // No key is required, so an empty map gives a record with all four fields absent instead of an
    // error.
    QTest::newRow("empty") << parse("{}") << ContentFront{};
}

void RecordConversionsTest::contentFront()
{
    QFETCH(ordered_json, map);
    QFETCH(ContentFront, expected);
    QCOMPARE(ContentFront::fromMap(map), expected);
}

// Covers three cases in turn: a filled item, an item whose contentBack holds kinds that JSON text
// lacks, and an empty map.
void RecordConversionsTest::item()
{
    // In contentBack the key "z" stands before "a" on purpose: a map that sorts its keys would
    // dump "a" first and fail the text comparison below. The value 1 under "a" shows that entries
    // of contentBack are not checked for being maps.
    const ordered_json map = parse(R"({
        "itemId": "i1", "title": "Item",
        "contentFront": [{"imageUrl": "u1"}, {"imageCid": "c2"}],
        "contentBack": {"z": {"imageUrl": "b", "imageCid": "bc"}, "a": 1},
        "variantContentBack": null})");
    const ItemDocument item = ItemDocument::fromMap(map);
    QCOMPARE(item.itemId, QStringLiteral("i1"));
    QCOMPARE(item.title, QStringLiteral("Item"));
    QCOMPARE(item.contentFront.size(), 2);
    // The expected side is an optional too, since QCOMPARE wants one type on both sides. An absent
    // value then shows up as a failed comparison, with no dereference of an empty optional.
    QCOMPARE(item.contentFront[0].imageUrl, std::optional<QString>("u1"));
    QCOMPARE(item.contentFront[1].imageCid, std::optional<QString>("c2"));
    QVERIFY(item.contentBack.has_value());
    QCOMPARE(QString::fromStdString(item.contentBack->dump()),
             QStringLiteral(R"({"z":{"imageUrl":"b","imageCid":"bc"},"a":1})"));  // whole, order kept
    QVERIFY(!item.variantContentBack.has_value());

    // contentBack is kept whole and unread: values of any kind inside it are no error.
    ordered_json withKinds = parse(R"({"itemId": "i2", "contentBack": {"imageUrl": "u"}})");
    // Assigned after parsing because no JSON literal can express a timestamp or bytes. Indexing
    // with a new key adds it to the map.
    withKinds["contentBack"]["mintedAt"] = timestamp();
    withKinds["contentBack"]["imageCid"] = bytes();
    const ItemDocument kept = ItemDocument::fromMap(withKinds);
    QVERIFY(kept.contentBack.has_value());
    // Each call to timestamp() builds a new value, so this compares content: the kind and its data
    // must come through the conversion unaltered.
    QVERIFY((*kept.contentBack)["mintedAt"] == timestamp());
    QVERIFY((*kept.contentBack)["imageCid"] == bytes());

    // An empty map has to be asked for by name, as a default-constructed ordered_json is null and
    // not a map.
    const ItemDocument bare = ItemDocument::fromMap(ordered_json::object());
    QCOMPARE(bare, (ItemDocument{QString(), QString(), {}, std::nullopt, std::nullopt}));
}

void RecordConversionsTest::setDocument()
{
    // No title, no items, no variants: the id as title and two empty lists.
    QCOMPARE(SetDocument::fromSnapshot(doc("s1", ordered_json::object())),
             (SetDocument{QStringLiteral("s1"), QStringLiteral("s1"), std::nullopt, std::nullopt, {}, {}}));

    // The set's id comes from the snapshot, never from these fields. The unknown key "ignored"
    // must not disturb the conversion, and the null imageCid must read as absent.
    const SetDocument set = SetDocument::fromSnapshot(doc("s2", parse(R"({
        "title": "Set Two", "imageUrl": "https://s", "imageCid": null,
        "variants": [{"variantId": "v1"}, {"variantId": "v2", "title": "Two"}],
        "items": [{"itemId": "a"}, {"itemId": "b", "title": "B"}],
        "ignored": {"deep": true}})")));
    QCOMPARE(set.id, QStringLiteral("s2"));
    QCOMPARE(set.title, QStringLiteral("Set Two"));
    QCOMPARE(set.imageUrl, std::optional<QString>("https://s"));
    QVERIFY(!set.imageCid);
    QCOMPARE(set.variants.size(), 2);
    // The title fallback of a variant holds inside a set as well: the first variant has only its
    // id "v1", so that becomes its title.
    QCOMPARE(set.variants[0].title, QStringLiteral("v1"));
    QCOMPARE(set.variants[1].title, QStringLiteral("Two"));
    QCOMPARE(set.items.size(), 2);
    QCOMPARE(set.items[0].itemId, QStringLiteral("a"));  // array order
    QCOMPARE(set.items[1].title, QStringLiteral("B"));
}

// Each message starts with the document's id and then walks down to the bad value, with quoted
// keys and zero-based indexes. For a 7 stored as imageUrl in the first front of the first item,
// that gives: set s: "items"[0]: "contentFront"[0]: "imageUrl" is a number, expected text. The
// texts are compared exactly, so rewording a message means changing its rows here.
void RecordConversionsTest::wrongTypes_data()
{
    QTest::addColumn<ordered_json>("data");
    QTest::addColumn<QString>("message");
    QTest::newRow("number as title") << parse(R"({"title":5})") << R"(set s: "title" is a number, expected text)";
    QTest::newRow("map as imageCid") << parse(R"({"imageCid":{}})") << R"(set s: "imageCid" is a map, expected text)";
    QTest::newRow("variants not an array") << parse(R"({"variants":{"v":1}})")
                                           << R"(set s: "variants" is a map, expected an array)";
    // The good first item does not save the set. The text at index 1 fails the whole document, and
    // the message names that index.
    QTest::newRow("items element is text") << parse(R"({"items":[{"itemId":"a"},"text"]})")
                                           << R"(set s: "items"[1] is text, expected a map)";
    QTest::newRow("contentBack not a map") << parse(R"({"items":[{"contentBack":[1]}]})")
                                           << R"(set s: "items"[0]: "contentBack" is an array, expected a map)";
    QTest::newRow("variantContentBack text") << parse(R"({"items":[{"variantContentBack":"x"}]})")
                                             << R"(set s: "items"[0]: "variantContentBack" is text, expected a map)";
    QTest::newRow("number in contentFront") << parse(R"({"items":[{"contentFront":[{"imageUrl":7}]}]})")
                                            << R"(set s: "items"[0]: "contentFront"[0]: "imageUrl" is a number, expected text)";
    // The inner brackets are one element of contentFront, itself an empty array. Even with nothing
    // in it, an array does not pass for an empty map.
    QTest::newRow("contentFront element not a map") << parse(R"({"items":[{"contentFront":[[]]}]})")
                                                    << R"(set s: "items"[0]: "contentFront"[0] is an array, expected a map)";
    QTest::newRow("bool as variant id") << parse(R"({"variants":[{"variantId":true}]})")
                                        << R"(set s: "variants"[0]: "variantId" is a boolean, expected text)";
    QTest::newRow("number item id") << parse(R"({"items":[{"itemId":3}]})")
                                    << R"(set s: "items"[0]: "itemId" is a number, expected text)";
    // Timestamps, references, bytes and geo points are values of their own kind, never text.
    QTest::newRow("timestamp as title") << ordered_json{{"title", timestamp()}}
                                        << R"(set s: "title" is a timestamp, expected text)";
    QTest::newRow("reference as imageUrl") << ordered_json{{"imageUrl", reference()}}
                                           << R"(set s: "imageUrl" is a reference, expected text)";
    QTest::newRow("bytes as imageCid") << ordered_json{{"imageCid", bytes()}}
                                       << R"(set s: "imageCid" is bytes, expected text)";
    QTest::newRow("geo point as variants") << ordered_json{{"variants", geoPoint()}}
                                           << R"(set s: "variants" is a geo point, expected an array)";
    // Spelled with ordered_json::array to make the one-element array explicit instead of leaving
    // it to the reading of nested braces.
    QTest::newRow("bytes as items element") << ordered_json{{"items", ordered_json::array({bytes()})}}
                                            << R"(set s: "items"[0] is bytes, expected a map)";
    // The braces follow the library's rule that a list of pairs starting with a string becomes a
    // map, and other lists become arrays. From the inside out: the pair itemId and value, a map of
    // that one pair, an array holding that map. Dropping a level would change the tested shape.
    QTest::newRow("reference as item id") << ordered_json{{"items", {{{"itemId", reference()}}}}}
                                          << R"(set s: "items"[0]: "itemId" is a reference, expected text)";
    // contentBack may contain any kind, but must itself be a map. A timestamp in its place is
    // refused, though the same value one level deeper is kept, as item() checks.
    QTest::newRow("timestamp as contentBack") << ordered_json{{"items", {{{"contentBack", timestamp()}}}}}
                                              << R"(set s: "items"[0]: "contentBack" is a timestamp, expected a map)";
    QTest::newRow("geo point in contentFront")
        << ordered_json{{"items", {{{"contentFront", {{{"backgroundImageCid", geoPoint()}}}}}}}}
        << R"(set s: "items"[0]: "contentFront"[0]: "backgroundImageCid" is a geo point, expected text)";
    QTest::newRow("timestamp as variant title") << ordered_json{{"variants", {{{"title", timestamp()}}}}}
                                                << R"(set s: "variants"[0]: "title" is a timestamp, expected text)";
}

void RecordConversionsTest::wrongTypes()
{
    QFETCH(ordered_json, data);
    QFETCH(QString, message);
    // Caught by hand because the message is compared as well as the type. QFAIL is reached only if
    // the conversion returns normally, and it ends the test there.
    try {
        SetDocument::fromSnapshot(doc("s", data));
        QFAIL("no error");
    } catch (const DocumentFormatError &e) {
        QCOMPARE(e.message(), message);
    }
    // Prints follow the same rule.
    QVERIFY_THROWS_EXCEPTION(DocumentFormatError, OwnedPrint::fromSnapshot(doc("p", parse(R"({"itemId":1})"))));
}

// Both conversion functions have two modes. Without a list for messages, one bad document throws
// and no records are returned; with a list, the bad document adds its message and the others are
// still converted.
void RecordConversionsTest::snapshotFailsWholeOrSkips()
{
    const QuerySnapshot good{doc("a", parse(R"({"title":"A"})")), doc("b", ordered_json::object())};
    const QList<SetDocument> sets = setsFromSnapshot(good);
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets[1].title, QStringLiteral("b"));

    // Document "a" is valid by itself, yet the call without a list must throw for "b" instead of
    // returning a shorter result.
    const QuerySnapshot bad{doc("a", parse(R"({"title":"A"})")), doc("b", parse(R"({"items":["x"]})"))};
    QVERIFY_THROWS_EXCEPTION(DocumentFormatError, setsFromSnapshot(bad));
    const QuerySnapshot prints{doc("p1", parse(R"({"itemId":"i"})")), doc("p2", parse(R"({"variantId":[]})"))};
    QVERIFY_THROWS_EXCEPTION(DocumentFormatError, printsFromSnapshot(prints));

    // What a live stream does: the bad document is left out with its message, the rest kept.
    QStringList skipped;
    const QList<SetDocument> kept = setsFromSnapshot(bad, &skipped);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].title, QStringLiteral("A"));
    QCOMPARE(skipped.size(), 1);
    // The message opens with the id of the skipped document, so the entries in the list can be
    // told apart.
    QVERIFY2(skipped[0].startsWith(QStringLiteral("set b: ")), qPrintable(skipped[0]));
    // Emptied so that the count below covers the prints alone and not the set skipped before.
    skipped.clear();
    QCOMPARE(printsFromSnapshot(prints, &skipped).size(), 1);
    QCOMPARE(skipped.size(), 1);
    // None of the four special kinds may pass as text in a print either. The first print in each
    // snapshot is valid, so the error can only come from the tagged value.
    for (const ordered_json &value : {timestamp(), reference(), bytes(), geoPoint()}) {
        const QuerySnapshot tagged{doc("p1", parse(R"({"itemId":"i"})")), doc("p2", ordered_json{{"variantId", value}})};
        QVERIFY_THROWS_EXCEPTION(DocumentFormatError, printsFromSnapshot(tagged));
    }
}

// A live query's snapshots one after another: each converts to what converting it afresh gives,
// whatever the order; the records of documents that came back unchanged in name order are the
// last snapshot's (their lists shared);
// a bad document is left out with its message at every snapshot until it is mended.
void RecordConversionsTest::converterKeepsUnchangedRecords_data()
{
    QTest::addColumn<QuerySnapshot>("next");
    QTest::addColumn<QStringList>("kept");  // ids whose records must be the last snapshot's
    QTest::addColumn<bool>("inOrder");     // documents in the last snapshot's order: only then are records kept
    // Each set gets one item on purpose. The test recognises a kept record by the address of its
    // item list, and empty lists need not have storage of their own to compare. For id "a" the
    // item id is "a-i".
    const auto set = [](const char *id, const char *title) {
        return doc(QString::fromUtf8(id), ordered_json{{"title", title}, {"items", {{{"itemId", std::string(id) + "-i"}}}}});
    };
    // These must match, field for field, the documents that converterKeepsUnchangedRecords()
    // builds for its first snapshot. They are separate objects, so the converter can only
    // recognise them by their content.
    const DocumentSnapshot a = set("a", "A"), b = set("b", "B"), c = set("c", "C");
    const DocumentSnapshot bad = doc("x", parse(R"({"items":["x"]})"));
    QTest::newRow("the same documents") << QuerySnapshot{a, b, bad, c} << QStringList{"a", "b", "c"} << true;
    // Only the title of "b" changes; its item is the same as before. Its record must nevertheless
    // be new, so "b" is missing from the kept ids.
    QTest::newRow("one changed") << QuerySnapshot{a, set("b", "B2"), bad, c} << QStringList{"a", "c"} << true;
    // The added "ab" falls between "a" and "b" in name order. The documents after it must still be
    // matched although their positions have shifted by one.
    QTest::newRow("one added") << QuerySnapshot{a, set("ab", "AB"), b, bad, c} << QStringList{"a", "b", "c"} << true;
    QTest::newRow("one removed") << QuerySnapshot{a, bad, c} << QStringList{"a", "c"} << true;
    // Out of name order nothing is asserted about sharing; the result must only equal a fresh
    // conversion.
    QTest::newRow("another order") << QuerySnapshot{c, bad, b, a} << QStringList{} << false;
    // The mended "x" has no earlier record to reuse, so it is converted and not listed, while its
    // neighbours are kept.
    QTest::newRow("the bad one mended") << QuerySnapshot{a, b, set("x", "X"), c} << QStringList{"a", "b", "c"} << true;
    QTest::newRow("an equal copy") << QuerySnapshot{set("a", "A"), b, bad, c} << QStringList{"a", "b", "c"} << true;
}

void RecordConversionsTest::converterKeepsUnchangedRecords()
{
    QFETCH(QuerySnapshot, next);
    QFETCH(QStringList, kept);
    QFETCH(bool, inOrder);
    // One converter has to serve both calls, since what it remembers from the first is what the
    // second may reuse.
    SnapshotConverter<SetDocument> converter;
    const DocumentSnapshot a = doc("a", ordered_json{{"title", "A"}, {"items", {{{"itemId", "a-i"}}}}});
    const DocumentSnapshot b = doc("b", ordered_json{{"title", "B"}, {"items", {{{"itemId", "b-i"}}}}});
    const DocumentSnapshot c = doc("c", ordered_json{{"title", "C"}, {"items", {{{"itemId", "c-i"}}}}});
    const QuerySnapshot first{a, b, doc("x", parse(R"({"items":["x"]})")), c};
    QStringList skipped;
    // Keeping this list alive also keeps its item storage allocated. No new list can then land on
    // an old address, so equal addresses below do mean shared data.
    const QList<SetDocument> before = converter.convert(first, skipped);
    QCOMPARE(skipped.size(), 1);

    skipped.clear();
    const QList<SetDocument> after = converter.convert(next, skipped);
    QStringList fresh;
    // The one-shot function keeps no state between calls, which makes it the reference: reuse may
    // save work but must not alter records, their order or the messages.
    QCOMPARE(after, setsFromSnapshot(next, &fresh));
    QCOMPARE(skipped, fresh);
    for (const SetDocument &record : after) {
        const auto was = std::find_if(before.cbegin(), before.cend(), [&](const SetDocument &old) { return old.id == record.id; });
        // Compares addresses and not contents, as a rebuilt list would have equal items too.
        // constData() does not detach, so looking does not break the sharing.
        const bool shared = was != before.cend() && was->items.constData() == record.items.constData();
        // Checked in both directions: listed records must share their list, and others must not.
        // In "one changed", "b" is found in the earlier result but has a new list, so shared is
        // false, as the missing id demands.
        if (inOrder)
            QVERIFY2(shared == kept.contains(record.id), qPrintable(record.id));
    }
}

// Runs the tests with a core application and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(RecordConversionsTest)
#include "tst_record_conversions.moc"
