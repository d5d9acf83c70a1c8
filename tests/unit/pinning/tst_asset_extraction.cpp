/*
 * Checks how asset references are pulled out of item documents. JSON text from the tables is
 * parsed into an order-keeping map, searched for CID keys with a matching URL key, and the
 * resulting pairs are compared in order. Shapes that do not fit are mostly passed over in silence,
 * while a wrongly typed element inside a pair of lists raises AssetTypeError, and the two tables
 * draw the line between these cases. The typed front images of an item take a separate path and
 * come out with the owner key already attached.
 */
#include <QtTest>

#include "pinning/asset_extraction.h"
#include "pinning/asset_keys.h"

using namespace kolvex;
using Json = nlohmann::ordered_json;

// QTest::addColumn and QFETCH carry values through QVariant, so the list types used as columns
// have to be known to the meta-type system.
Q_DECLARE_METATYPE(QList<kolvex::UrlCidPair>)
Q_DECLARE_METATYPE(QList<kolvex::FrontAsset>)

namespace {
// Prints pairs CID first, the same order as the braces in the tables, so a failure message can be
// compared with a row directly.
QString describe(const QList<UrlCidPair> &pairs)
{
    QStringList out;
    for (const auto &p : pairs)
        out << QStringLiteral("(%1, %2)").arg(p.cid, p.url);
    return out.join(u' ');
}
}  // namespace

class TestAssetExtraction : public QObject {
    Q_OBJECT

private slots:
    void ownerKeys()
    {
        QCOMPARE(setOwnerKey(QStringLiteral("s1")), QStringLiteral("set:s1"));
        QCOMPARE(variantOwnerKey(QString()), QStringLiteral("variant:"));
        // IDs go into the key as they are; trimming one would make the key miss its item.
        QCOMPARE(itemOwnerKey(QStringLiteral(" a|b ")), QStringLiteral("item: a|b "));
        // Only the prefix is cut off, so an ID may itself contain a colon.
        QCOMPARE(itemIdOfOwnerKey(QStringLiteral("item:x:y")), std::optional<QString>(QStringLiteral("x:y")));
        QCOMPARE(itemIdOfOwnerKey(QStringLiteral("variant:x")), std::nullopt);
        // A key with an empty ID gives a present, empty text, while a key of another kind gives no
        // value. Callers have to tell the two apart.
        QCOMPARE(variantIdOfOwnerKey(QStringLiteral("variant:")), std::optional<QString>(QString()));
    }

    void pairs_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<QList<UrlCidPair>>("expected");

        QTest::newRow("empty map") << "{}" << QList<UrlCidPair>{};
        // A list at the top gives no pairs and no exception, even though its texts look like the
        // right keys.
        QTest::newRow("not a map") << R"(["imageCid","imageUrl"])" << QList<UrlCidPair>{};
        QTest::newRow("one pair, url first") << R"({"imageUrl":"U","imageCid":"C"})"
                                             << QList<UrlCidPair>{{"C", "U"}};
        QTest::newRow("bare Cid pairs with Url") << R"({"Cid":"C","Url":"U"})" << QList<UrlCidPair>{{"C", "U"}};
        // The result follows the order in the text, which ordered_json keeps. A plain
        // nlohmann::json sorts its keys and would put frame, and so G, ahead of the image.
        QTest::newRow("nested map in map order")
            << R"({"imageUrl":"U","imageCid":"C","frame":{"glowCid":"G","glowUrl":"V"}})"
            << QList<UrlCidPair>{{"C", "U"}, {"G", "V"}};
        QTest::newRow("nested map first when it comes first")
            << R"({"frame":{"glowCid":"G","glowUrl":"V"},"imageCid":"C","imageUrl":"U"})"
            << QList<UrlCidPair>{{"G", "V"}, {"C", "U"}};
        QTest::newRow("deep nesting")
            << R"({"a":{"b":{"c":{"d":{"xCid":"D","xUrl":"DU"}}}}})" << QList<UrlCidPair>{{"D", "DU"}};
        // The type of the value decides before the key name does: a map under a Cid key is
        // searched like any other map, and its fooUrl partner goes unused.
        QTest::newRow("fooCid holding a map is searched as a map")
            << R"({"fooCid":{"barCid":"B","barUrl":"BU"},"fooUrl":"ignored"})" << QList<UrlCidPair>{{"B", "BU"}};
        QTest::newRow("case-sensitive suffix") << R"({"imagecid":"C","imageurl":"U","imageCID":"C"})"
                                               << QList<UrlCidPair>{};
        QTest::newRow("cid is a number") << R"({"fooCid":12,"fooUrl":"U"})" << QList<UrlCidPair>{};
        QTest::newRow("cid empty") << R"({"fooCid":"","fooUrl":"U"})" << QList<UrlCidPair>{};
        QTest::newRow("url empty") << R"({"fooCid":"C","fooUrl":""})" << QList<UrlCidPair>{};
        QTest::newRow("url missing") << R"({"fooCid":"C"})" << QList<UrlCidPair>{};
        QTest::newRow("url of another type") << R"({"fooCid":"C","fooUrl":["U"]})" << QList<UrlCidPair>{};
        QTest::newRow("url null") << R"({"fooCid":"C","fooUrl":null})" << QList<UrlCidPair>{};
        QTest::newRow("only partner keys") << R"({"fooUrl":"U","fooUrls":["U"]})" << QList<UrlCidPair>{};
        // Elements are paired by index up to the shorter list, so C3 has no partner and is
        // dropped.
        QTest::newRow("lists of unequal length")
            << R"({"fooCids":["C1","C2","C3"],"fooUrls":["U1","U2"]})"
            << QList<UrlCidPair>{{"C1", "U1"}, {"C2", "U2"}};
        // At index 1 the empty CID ends the work on that element, so the number 7 beside it is
        // never tested. With a CID there, the 7 would raise AssetTypeError, as in the failing
        // table.
        QTest::newRow("empty cid element skipped before its url is looked at")
            << R"({"fooCids":["C1","","C3"],"fooUrls":["U1",7,"U3"]})"
            << QList<UrlCidPair>{{"C1", "U1"}, {"C3", "U3"}};
        QTest::newRow("empty url element skipped") << R"({"fooCids":["C1","C2"],"fooUrls":["","U2"]})"
                                                   << QList<UrlCidPair>{{"C2", "U2"}};
        // The shared length is 1, so the 5 at index 1 is never reached. The first failing row has
        // a number at index 1 too, but there both lists have two elements.
        QTest::newRow("non-text elements beyond the shorter list are ignored")
            << R"({"fooCids":["C1",5],"fooUrls":["U1"]})" << QList<UrlCidPair>{{"C1", "U1"}};
        QTest::newRow("empty cid list") << R"({"fooCids":[],"fooUrls":[1]})" << QList<UrlCidPair>{};
        QTest::newRow("cids not a list") << R"({"fooCids":"C","fooUrls":["U"]})" << QList<UrlCidPair>{};
        QTest::newRow("urls not a list") << R"({"fooCids":["C"],"fooUrls":"U"})" << QList<UrlCidPair>{};
        QTest::newRow("urls missing") << R"({"fooCids":["C"]})" << QList<UrlCidPair>{};
        // A list under some other key is not descended into, even when its elements are maps with
        // good pairs.
        QTest::newRow("lists are never searched for maps")
            << R"({"pages":[{"imageCid":"C","imageUrl":"U"}]})" << QList<UrlCidPair>{};
        QTest::newRow("odd values passed over")
            << R"({"a":true,"b":null,"c":1.5,"d":[[1]],"eCid":false,"fCids":{"gCid":"G","gUrl":"GU"}})"
            << QList<UrlCidPair>{{"G", "GU"}};
        QTest::newRow("texts not trimmed, unicode kept")
            << R"({"xCid":" C ","xUrl":"https://cdn/é.png"})" << QList<UrlCidPair>{{" C ", "https://cdn/é.png"}};
        // The place of the CID key counts, not that of the URL key: bCids comes first and bUrls
        // last, and B1 still leads.
        QTest::newRow("both forms in one map, map order")
            << R"({"bCids":["B1"],"aCid":"A","aUrl":"AU","bUrls":["BU1"]})"
            << QList<UrlCidPair>{{"B1", "BU1"}, {"A", "AU"}};
    }

    void pairs()
    {
        QFETCH(QString, map);
        QFETCH(QList<UrlCidPair>, expected);
        const auto actual = extractUrlCidPairs(Json::parse(map.toStdString()));
        // QVERIFY2 with describe() shows both lists when they differ; QCOMPARE has no text form
        // for this type.
        QVERIFY2(actual == expected, qPrintable(describe(actual) + " != " + describe(expected)));
    }

    // In these rows the wrong type sits inside the shared length of the two lists and is not
    // hidden by an empty CID, so it has to raise rather than be skipped.
    void failingShape_data()
    {
        QTest::addColumn<QString>("map");
        QTest::newRow("number cid element") << R"({"fooCids":["C1",2],"fooUrls":["U1","U2"]})";
        QTest::newRow("null cid element") << R"({"fooCids":[null],"fooUrls":["U1"]})";
        QTest::newRow("number url element") << R"({"fooCids":["C1"],"fooUrls":[1]})";
        QTest::newRow("map url element, nested") << R"({"x":{"fooCids":["C1"],"fooUrls":[{}]}})";
    }

    void failingShape()
    {
        QFETCH(QString, map);
        QVERIFY_THROWS_EXCEPTION(AssetTypeError, extractUrlCidPairs(Json::parse(map.toStdString())));
    }

    void frontAssets()
    {
        ItemDocument item;
        item.itemId = QStringLiteral("it");
        ContentFront both;
        both.imageUrl = QStringLiteral("u1");
        both.imageCid = QStringLiteral("c1");
        both.backgroundImageUrl = QStringLiteral("b1");
        both.backgroundImageCid = QStringLiteral("bc1");
        ContentFront noCid;  // image URL without CID: only its background pair counts
        noCid.imageUrl = QStringLiteral("u2");
        noCid.backgroundImageUrl = QStringLiteral("b2");
        noCid.backgroundImageCid = QStringLiteral("bc2");
        ContentFront emptyTexts;  // present but empty texts are still assets
        emptyTexts.imageUrl = QString();
        emptyTexts.imageCid = QString();
        ContentFront nothing;
        nothing.backgroundImageCid = QStringLiteral("bc4");
        item.contentFront = {both, noCid, emptyTexts, nothing};

        // Fields are CID, owner key and URL. Fronts keep their order, and within one front the
        // image comes before the background. The last front adds nothing, since its background has
        // a CID but no URL.
        const QList<FrontAsset> expected{{"c1", "item:it", "u1"},
                                         {"bc1", "item:it", "b1"},
                                         {"bc2", "item:it", "b2"},
                                         {"", "item:it", ""}};
        QCOMPARE(contentFrontAssets(item), expected);
        QVERIFY(contentFrontAssets(ItemDocument{}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAssetExtraction)
#include "tst_asset_extraction.moc"
