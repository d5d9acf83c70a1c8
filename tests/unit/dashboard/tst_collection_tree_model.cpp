/*
 * Tests how CollectionTreeModel flattens sets, items, variants and assets into a list of visible
 * rows. A Fixture fills a GroupsCache and keeps the set of expanded keys; source() hands the model
 * pointers to both, plus a search text. From there the tests read rows through roles, trigger pin,
 * unpin and toggle actions and catch the signals, or change the expansion or a pin and watch which
 * rows are inserted, removed or refreshed. Row numbers in the tests follow from the keys expanded
 * beforehand.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "dashboard/collection_tree_model.h"
#include "dashboard/groups_cache.h"
#include "dashboard_fixtures.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

// One fandom: set "Beta" (id sb) with items i1 "Space Cat" (variants v1, v2) and i2 "Rumble Pup"
// (variant v3); set "Alpha" (id sa) with item i3 "Moon Dog" (variant v4).
struct Fixture {
    // source() points at this cache and at expanded, so each test declares the fixture before its
    // model and the model is destroyed first.
    GroupsCache cache;
    QSet<QString> expanded;

    Fixture()
    {
        // sets[0] and prints[0] belong to project "p0". Beta is given first although the tests
        // expect Alpha as row 0, so the rows do not simply keep input order.
        const QList<QList<SetDocument>> sets{
            {makeSet("sb", "Beta", {makeItem("i1", "Space Cat"), makeItem("i2", "Rumble Pup")},
                     {makeVariant("v1", "Gold"), makeVariant("v2", "Silver"), makeVariant("v3", "Holo")}),
             makeSet("sa", "Alpha", {makeItem("i3", "Moon Dog")}, {makeVariant("v4", "Plain")})}};
        const QList<QList<OwnedPrint>> prints{
            {print("i1", "v1"), print("i1", "v2"), print("i2", "v3"), print("i3", "v4")}};
        cache.setCollection({"p0"}, sets, prints);
        cache.setPins({makePin("item:i1", "http://cdn/i1/front.png", PinStatus::pinned, "bafyfront"),
                       makePin("variant:v1", "http://cdn/v1/gold.png"),
                       makePin("variant:v2", "http://cdn/v2/silver.png", PinStatus::error),
                       makePin("variant:v3", "http://cdn/v3/holo.png", PinStatus::pinned),
                       makePin("variant:v4", "http://cdn/v4/plain.png")});
        // Builds the groups from the collection and pins just set; a test that calls setPins again
        // has to repeat this before it uses source().
        cache.ensureBuilt();
    }

    CollectionTreeModel::Source source(const QString &search = {})
    {
        CollectionTreeModel::Source s;
        // These are addresses, not copies, which lets toggleMatchesAFullBuild change expanded and
        // then tell the model just the key.
        s.groups = &cache.groups();
        s.fandomPosition = 0;
        s.expandedKeys = &expanded;
        s.inFlightKeys = &cache.inFlightKeys();
        s.pins = &cache.pins();
        s.search = search;
        return s;
    }
};

QStringList rowsOf(const CollectionTreeModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r);
        const auto kind = CollectionTreeModel::Kind(index.data(CollectionTreeModel::KindRole).toInt());
        // The kind's enum name in lower case, a colon, then the row key: a set with key "s:sb"
        // reads "set:s:sb", an item with key "i1" reads "item:i1".
        out << QString::fromLatin1(QMetaEnum::fromType<CollectionTreeModel::Kind>().valueToKey(int(kind))).toLower() + u':'
                   + index.data(CollectionTreeModel::KeyRole).toString();
    }
    return out;
}

}  // namespace

class TestCollectionTreeModel : public QObject {
    Q_OBJECT

private slots:
    void visibleRows_data()
    {
        // Expanded keys are "s:" plus the set id, the bare item id, or "v:" plus the variant id.
        QTest::addColumn<QStringList>("expanded");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("all collapsed") << QStringList{} << "" << QStringList{"set:s:sa", "set:s:sb"};
        QTest::newRow("set open") << QStringList{"s:sb"} << ""
                                  << QStringList{"set:s:sa", "set:s:sb", "item:i1", "item:i2"};
        QTest::newRow("item key without its set stays hidden") << QStringList{"i1"} << ""
                                                               << QStringList{"set:s:sa", "set:s:sb"};
        // v2 lists the front of i1 ahead of its own silver asset; v1 and i2 stay closed and
        // contribute one row each.
        QTest::newRow("set, item and variant open")
            << QStringList{"s:sb", "i1", "v:v2"} << ""
            << QStringList{"set:s:sa",  "set:s:sb",
                           "item:i1",   "variant:v:v1",
                           "variant:v:v2", "asset:item:i1|http://cdn/i1/front.png",
                           "asset:variant:v2|http://cdn/v2/silver.png", "item:i2"};
        // v3 is titled Holo and belongs to i2, so Beta shows with i2 alone, opened without its key
        // being in the expanded set; Alpha has no match and disappears.
        QTest::newRow("search opens cards, shows matching items only")
            << QStringList{} << "holo" << QStringList{"set:s:sb", "item:i2"};
        QTest::newRow("search on a set title shows all its items")
            << QStringList{} << "BETA" << QStringList{"set:s:sb", "item:i1", "item:i2"};
        // With i1 expanded both variants show although just v1 matches "gold": the search narrows
        // the items, not the variants inside a shown item.
        QTest::newRow("file name match inside a shown card")
            << QStringList{"i1"} << "gold" << QStringList{"set:s:sb", "item:i1", "variant:v:v1", "variant:v:v2"};
        // No title contains "silver.png"; the text occurs in an asset's URL alone, and that does
        // not bring up a card.
        QTest::newRow("search keeps item expansion, not by search")
            << QStringList{} << "silver.png" << QStringList{};
    }
    void visibleRows()
    {
        QFETCH(QStringList, expanded);
        QFETCH(QString, search);
        QFETCH(QStringList, rows);
        Fixture f;
        f.expanded = QSet<QString>(expanded.begin(), expanded.end());
        CollectionTreeModel model;
        // Attached before the first reset so that it also checks that reset; broken index or
        // signal rules show up as test failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.resetSource(f.source(search));
        QCOMPARE(rowsOf(model), rows);
    }

    void rowFigures()
    {
        Fixture f;
        // Gives the rows: 0 Alpha, 1 Beta, 2 i1, 3 v1, 4 v2, 5 front, 6 silver, 7 i2. The row
        // numbers below depend on this.
        f.expanded = {"s:sb", "i1", "v:v2"};
        CollectionTreeModel model;
        model.resetSource(f.source());
        auto at = [&](int row, int role) { return model.index(row).data(role); };
        // Set Beta: each asset once although i1's front sits under v1 and v2: front, gold, silver,
        // holo = 4 assets, 2 pinned (front, holo), 1 error.
        QCOMPARE(at(1, CollectionTreeModel::TitleRole).toString(), QStringLiteral("Beta"));
        QCOMPARE(at(1, CollectionTreeModel::SubtitleRole).toString(), QStringLiteral("4 assets"));
        QCOMPARE(at(1, CollectionTreeModel::CounterTextRole).toString(), QStringLiteral("2/4 pinned"));
        QCOMPARE(at(1, CollectionTreeModel::StatusLabelRole).toString(), QStringLiteral("Errors"));
        QCOMPARE(at(1, CollectionTreeModel::ExpandedRole).toBool(), true);
        QCOMPARE(at(1, CollectionTreeModel::DepthRole).toInt(), 0);
        // Item i1: 2 variants, 3 assets (front, gold, silver).
        QCOMPARE(at(2, CollectionTreeModel::SubtitleRole).toString(), QStringLiteral("2 variants · 3 assets"));
        QCOMPARE(at(2, CollectionTreeModel::InitialsRole).toString(), QStringLiteral("SC"));
        // Front is the one pinned asset of the three; gold and silver keep the pin action
        // available.
        QCOMPARE(at(2, CollectionTreeModel::CounterTextRole).toString(), QStringLiteral("1/3"));
        QCOMPARE(at(2, CollectionTreeModel::HasPinActionRole).toBool(), true);
        // Variant v1: front (pinned) + gold (pending), nothing in flight: Partial, queued icon.
        QCOMPARE(at(3, CollectionTreeModel::StatusLabelRole).toString(), QStringLiteral("Partial"));
        QCOMPARE(at(3, CollectionTreeModel::StatusKindRole).toString(), QStringLiteral("queued"));
        QCOMPARE(at(3, CollectionTreeModel::StatusForegroundRole).value<QColor>().rgba(), 0xFF1E68C4u);
        QCOMPARE(at(3, CollectionTreeModel::ProgressRole).toDouble(), 0.5);
        QCOMPARE(at(3, CollectionTreeModel::ExpandedRole).toBool(), false);
        // Asset rows of v2.
        QCOMPARE(at(5, CollectionTreeModel::FileNameRole).toString(), QStringLiteral("front.png"));
        QCOMPARE(at(5, CollectionTreeModel::PinStatusLabelRole).toString(), QStringLiteral("pinned"));
        // A pinned asset offers unpinning and a gateway link that ends in its cid, here the
        // fixture's "bafyfront".
        QCOMPARE(at(5, CollectionTreeModel::HasUnpinActionRole).toBool(), true);
        QCOMPARE(at(5, CollectionTreeModel::HasPinActionRole).toBool(), false);
        QCOMPARE(at(5, CollectionTreeModel::GatewayUrlRole).toString(),
                 QStringLiteral("http://127.0.0.1:8080/ipfs/bafyfront"));
        QCOMPARE(at(5, CollectionTreeModel::DepthRole).toInt(), 3);
        QCOMPARE(at(6, CollectionTreeModel::PinStatusLabelRole).toString(), QStringLiteral("error"));
        QCOMPARE(at(6, CollectionTreeModel::ErrorMessageRole).toString(), QStringLiteral("No error details recorded."));
        QCOMPARE(at(6, CollectionTreeModel::HasPinActionRole).toBool(), true);
        // A fully pinned item offers no pin action.
        QCOMPARE(at(7, CollectionTreeModel::StatusLabelRole).toString(), QStringLiteral("Pinned"));
        QCOMPARE(at(7, CollectionTreeModel::HasPinActionRole).toBool(), false);
        QVERIFY(model.pinnableRows(7).isEmpty());
    }

    void pinActionsPassTheRowsNotPinned()
    {
        Fixture f;
        f.expanded = {"s:sb", "i1", "v:v2"};
        CollectionTreeModel model;
        model.resetSource(f.source());
        QSignalSpy pins(&model, &CollectionTreeModel::pinRequested);
        QSignalSpy unpins(&model, &CollectionTreeModel::unpinRequested);
        QSignalSpy toggles(&model, &CollectionTreeModel::toggleRequested);
        model.pinRow(1);  // set: gold, silver (front and holo are pinned)
        model.pinRow(6);  // asset in error: retry of that row alone
        model.pinRow(5);  // pinned asset: nothing
        model.unpinRow(5);
        model.unpinRow(6);  // not pinned: nothing
        model.toggleRow(2);
        model.toggleRow(5);  // assets do not toggle
        // Each pinRequested carries a whole list of pins while unpinRequested carries a single
        // one, so the list per request is kept to check both the number of requests and their
        // content.
        QList<QList<Pin>> pinned;
        for (const QList<QVariant> &args : std::as_const(pins))
            pinned.append(args.at(0).value<QList<Pin>>());
        QList<Pin> unpinned;
        for (const QList<QVariant> &args : std::as_const(unpins))
            unpinned.append(args.at(0).value<Pin>());
        QStringList toggled;
        for (const QList<QVariant> &args : std::as_const(toggles))
            toggled.append(args.at(0).toString());
        // Rows 1 and 6 send one request each; the pinned row 5 sends none, not even an empty list.
        QCOMPARE(pinned.size(), 2);
        QCOMPARE(pinned[0].size(), 2);
        QCOMPARE(pinned[0][0].assetUrl, QStringLiteral("http://cdn/v1/gold.png"));
        QCOMPARE(pinned[0][1].assetUrl, QStringLiteral("http://cdn/v2/silver.png"));
        QCOMPARE(pinned[1].size(), 1);
        QCOMPARE(pinned[1][0].status, PinStatus::error);
        QCOMPARE(unpinned.size(), 1);
        QCOMPARE(unpinned[0].assetUrl, QStringLiteral("http://cdn/i1/front.png"));
        QCOMPARE(toggled, QStringList{"i1"});
    }

    // The item's own front sits in both of its variant groups; a pin action downloads it once.
    void groupPinActionsPassEachAssetOnce()
    {
        Fixture f;
        // Front is pending here, so it is due under v1 and under v2. Counted per variant, i1 would
        // give front, gold, front, silver.
        f.cache.setPins({makePin("item:i1", "http://cdn/i1/front.png"), makePin("variant:v1", "http://cdn/v1/gold.png"),
                         makePin("variant:v2", "http://cdn/v2/silver.png", PinStatus::error),
                         makePin("variant:v3", "http://cdn/v3/holo.png", PinStatus::pinned)});
        f.cache.ensureBuilt();
        f.expanded = {"s:sb"};
        CollectionTreeModel model;
        model.resetSource(f.source());
        QCOMPARE(rowsOf(model), (QStringList{"set:s:sa", "set:s:sb", "item:i1", "item:i2"}));
        auto urlsOf = [](const QList<Pin> &pins) {
            QStringList out;
            for (const Pin &pin : pins)
                out << pin.assetUrl;
            return out;
        };
        const QStringList front{"http://cdn/i1/front.png", "http://cdn/v1/gold.png", "http://cdn/v2/silver.png"};
        QCOMPARE(urlsOf(model.pinnableRows(2)), front);  // the item
        QCOMPARE(urlsOf(model.pinnableRows(1)), front);  // the set: holo is pinned
    }

    void relayoutInsertsAndRemovesOnlyTheToggledRun()
    {
        Fixture f;
        CollectionTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.resetSource(f.source());
        // The spies start after resetSource, so the first build is not counted and the reset count
        // can be required to be zero.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        f.expanded.insert("s:sb");
        model.relayout(f.source());
        QCOMPARE(inserted.size(), 1);
        // The arguments are parent, first and last row: Beta is row 1, so its two items arrive
        // together as rows 2 to 3.
        QCOMPARE(inserted[0][1].toInt(), 2);
        QCOMPARE(inserted[0][2].toInt(), 3);
        QCOMPARE(model.index(1).data(CollectionTreeModel::ExpandedRole).toBool(), true);

        f.expanded.insert("s:sa");  // Alpha is the first card: its item comes right after it
        model.relayout(f.source());
        QCOMPARE(rowsOf(model), (QStringList{"set:s:sa", "item:i3", "set:s:sb", "item:i1", "item:i2"}));

        f.expanded.remove("s:sb");
        model.relayout(f.source());
        QCOMPARE(removed.size(), 1);
        QCOMPARE(rowsOf(model), (QStringList{"set:s:sa", "item:i3", "set:s:sb"}));

        model.relayout(f.source("moon"));
        QCOMPARE(rowsOf(model), (QStringList{"set:s:sa", "item:i3"}));
        QCOMPARE(reset.size(), 0);
    }

    // A toggle inserts or removes just the rows under the toggled rows, and the result is the
    // tree a full build gives, after every step.
    void toggleMatchesAFullBuild_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("search");
        // A key that comes twice closes again: here i1 closes while v1 and v2 are still in the
        // expanded set.
        QTest::newRow("down the tree and back up") << QStringList{"s:sb", "i1", "v:v1", "v:v2", "i1", "s:sb", "s:sa"} << "";
        // The first four keys change no visible row because both sets are closed. Opening s:sb
        // then has to insert six rows at once: i1, v1, v2, front, silver and i2.
        QTest::newRow("children opened first, then their set")
            << QStringList{"i1", "v:v2", "i3", "v:v4", "s:sb", "s:sa", "v:v2", "s:sb", "s:sb"} << "";
        // The search itself opens Beta and hides i1, so toggling s:sb or i1 changes the expanded
        // set but must leave the rows equal to a full build.
        QTest::newRow("under a search") << QStringList{"i2", "v:v3", "s:sb", "i1", "v:v3"} << "holo";
        QTest::newRow("a key no row has") << QStringList{"s:none", "nothing", "v:v4"} << "";
    }
    void toggleMatchesAFullBuild()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, search);
        Fixture f;
        CollectionTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.resetSource(f.source(search));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        for (const QString &key : std::as_const(keys)) {
            // remove() returns false for a missing key, which makes this pair a toggle. It has to
            // come before applyExpansion, which gets just the key and no new source.
            if (!f.expanded.remove(key))
                f.expanded.insert(key);
            model.applyExpansion(key);
            CollectionTreeModel fresh;
            fresh.resetSource(f.source(search));
            QCOMPARE(rowsOf(model), rowsOf(fresh));
            // rowsOf holds kind and key but not the expanded flag, so a stale flag on an otherwise
            // correct row would go unnoticed without this.
            for (int r = 0; r < model.rowCount(); ++r)
                QCOMPARE(model.index(r).data(CollectionTreeModel::ExpandedRole),
                         fresh.index(r).data(CollectionTreeModel::ExpandedRole));
        }
        QCOMPARE(reset.size(), 0);
    }

    void rowUpdateSignalsOnlyItsRows()
    {
        Fixture f;
        f.expanded = {"s:sb", "i1", "v:v1", "v:v2"};
        CollectionTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.resetSource(f.source());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // Same nft id and URL as the pending gold pin, so it replaces that pin instead of adding
        // one.
        Pin fresh = makePin("variant:v1", "http://cdn/v1/gold.png", PinStatus::pinned, "bafygold");
        const auto update = f.cache.replacePin(fresh);
        model.refreshLocations(update.locations);
        // Only the top row of each signal is noted, so the expected set needs a separate signal
        // for each changed row.
        QSet<int> rows;
        for (const auto &args : changed)
            rows.insert(args[0].toModelIndex().row());
        // set Beta (1), item i1 (2), variant v1 (3), its gold asset row (5).
        QCOMPARE(rows, (QSet<int>{1, 2, 3, 5}));
        QCOMPARE(model.index(3).data(CollectionTreeModel::StatusLabelRole).toString(), QStringLiteral("Pinned"));
        QCOMPARE(model.index(5).data(CollectionTreeModel::TruncatedCidRole).toString(), QStringLiteral("bafygold"));

        // The item row of i1 sits under both variants: an in-flight change reaches both asset rows.
        changed.clear();
        // The key is nft id and URL joined by "|". Front is shown at rows 4 and 7, under v1 (row
        // 3) and v2 (row 6); gold at 5 and silver at 8 are not touched.
        const auto inFlight = f.cache.changeInFlightKeys({"item:i1|http://cdn/i1/front.png"});
        model.refreshLocations(inFlight.locations);
        rows.clear();
        for (const auto &args : changed)
            rows.insert(args[0].toModelIndex().row());
        QCOMPARE(rows, (QSet<int>{1, 2, 3, 4, 6, 7}));
        QCOMPARE(model.index(4).data(CollectionTreeModel::InFlightRole).toBool(), true);
        // A pinned row in flight does not make its groups "Pinning".
        QCOMPARE(model.index(3).data(CollectionTreeModel::AnyInFlightRole).toBool(), false);
    }
};

QTEST_MAIN(TestCollectionTreeModel)
#include "tst_collection_tree_model.moc"
