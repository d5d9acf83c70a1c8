#include <QtTest>

#include <functional>

#include "dashboard/fandom_groups.h"
#include "dashboard/groups_cache.h"
#include "pinning/pin_service.h"
#include "dashboard_fixtures.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

// Two projects. Project 0: sets "Zeta" (item i1 with variants v1, v2) and "Alpha" (items i2, i3;
// i3 not owned). Project 1: no prints, one set.
struct Collection {
    QList<QString> ids{QStringLiteral("p0"), QStringLiteral("p1")};
    QList<QList<SetDocument>> sets;
    QList<QList<OwnedPrint>> prints;
    QList<Pin> pins;

    Collection()
    {
        sets = {{makeSet("sz", "Zeta", {makeItem("i1", "Space Cat")},
                         {makeVariant("v1", "Gold"), makeVariant("v2", "Silver"), makeVariant("v9", "Unowned")}),
                 makeSet("sa", "Alpha", {makeItem("i2", "Rumble Pup"), makeItem("i3", "Not Mine")},
                         {makeVariant("v3", "Holo")})},
                {makeSet("sx", "Other", {makeItem("i9", "Nobody")}, {makeVariant("v9", "x")})}};
        prints = {{print("i1", "v1"), print("i1", "v2"), print("i2", "v3"), print("i2", "v3")}, {}};
        pins = {makePin("item:i1", "http://cdn/i1/b.png", PinStatus::pinned),
                makePin("item:i1", "http://cdn/i1/a.png"),
                makePin("variant:v1", "http://cdn/v1/c.png", PinStatus::error),
                makePin("variant:v2", "http://cdn/v2/d.png", PinStatus::pinned),
                makePin("set:sz", "http://cdn/sz/set.png", PinStatus::pinned),
                makePin("variant:v3", "http://cdn/v3/holo.png"),
                makePin("item:i3", "http://cdn/i3/x.png", PinStatus::pinned),
                makePin("item:i9", "http://cdn/i9/y.png"),
                makePin("variant:v9", "http://cdn/v9/u.png")};
    }
};

QStringList urls(const QList<Pin> &pins)
{
    QStringList out;
    for (const Pin &pin : pins)
        out << pin.assetUrl;
    return out;
}


// The groups as text, every level with its figures, to compare two builds at once.
QStringList describe(const QList<FandomGroup> &groups, const QList<Pin> &pins)
{
    const auto figures = [](const PinStats &stats) {
        return QStringLiteral("%1/%2/%3/%4").arg(stats.pinnedCount).arg(stats.errorCount).arg(stats.totalCount)
            .arg(stats.inFlightPending);
    };
    QStringList out;
    for (const FandomGroup &fandom : groups) {
        out << QStringLiteral("fandom %1 %2").arg(fandom.projectId).arg(fandom.projectIndex);
        for (const SetGroup &set : fandom.setGroups) {
            out << QStringLiteral(" set %1 %2 @%3 %4").arg(set.set.id, set.set.title).arg(set.documentPosition)
                       .arg(figures(set.stats));
            for (const ItemGroup &item : set.itemGroups) {
                out << QStringLiteral("  item %1 %2").arg(item.item.itemId, figures(item.stats));
                for (const VariantGroup &variant : item.variantGroups)
                    out << QStringLiteral("   variant %1 %2 %3")
                               .arg(variant.variant.variantId, figures(variant.stats), urls(pinsOf(variant, pins)).join(u' '));
            }
        }
    }
    return out;
}

// A change of the collection, as a snapshot of sets or prints brings it.
using CollectionChange = std::function<void(QList<QList<SetDocument>> &, QList<QList<OwnedPrint>> &)>;
}  // namespace

class TestFandomGroups : public QObject {
    Q_OBJECT

private slots:
    void pinsForRowMergesItemAndVariantRowsByUrl()
    {
        Collection c;
        const PinIndex index(c.pins);
        QCOMPARE(urls(index.pinsForRow("i1", "v1")),
                 QStringList({"http://cdn/i1/a.png", "http://cdn/i1/b.png", "http://cdn/v1/c.png"}));
        QCOMPARE(urls(index.pinsForRow("i1", "v2")),
                 QStringList({"http://cdn/i1/a.png", "http://cdn/i1/b.png", "http://cdn/v2/d.png"}));
        QVERIFY(index.pinsForRow("nothing", "none").isEmpty());
    }

    // A row is found by its pin key whatever '|' its nftId or URL hold, by its two parts, and
    // still after its row is replaced by an equal-keyed copy whose own strings are gone.
    void pinKeyLookup_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("position");
        QTest::newRow("plain item row") << "item:i1|http://cdn/i1/b.png" << 0;
        QTest::newRow("variant row") << "variant:v1|http://cdn/v1/c.png" << 2;
        QTest::newRow("bar inside the URL") << "item:i1|http://cdn/i1/x|y.png" << 3;
        QTest::newRow("bar inside the nftId") << "item:a|b|http://cdn/ab.png" << 4;
        QTest::newRow("same text split elsewhere") << "item:a|b|http://cdn/ab.png|" << -1;
        QTest::newRow("right URL, other owner") << "item:i2|http://cdn/i1/b.png" << -1;
        QTest::newRow("no bar") << "item:i1" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void pinKeyLookup()
    {
        QFETCH(QString, key);
        QFETCH(int, position);
        // Rows of one owner apart and out of URL order.
        const QList<Pin> pins{makePin("item:i1", "http://cdn/i1/b.png"), makePin("item:i2", "http://cdn/i2/a.png"),
                              makePin("variant:v1", "http://cdn/v1/c.png"), makePin("item:i1", "http://cdn/i1/x|y.png"),
                              makePin("item:a|b", "http://cdn/ab.png"), makePin("item:i1", "http://cdn/i1/a.png")};
        PinIndex index(pins);
        QCOMPARE(index.positionOf(key), position);
        if (position >= 0) {
            const Pin &row = pins[position];
            QCOMPARE(index.positionOf(row.nftId, row.assetUrl), position);
            QCOMPARE(index.pins()[position].pinKey(), key);
            {
                Pin fresh;
                fresh.nftId = QString(row.nftId.constData(), row.nftId.size());  // equal text, other storage
                fresh.assetUrl = QString(row.assetUrl.constData(), row.assetUrl.size());
                fresh.cid = QStringLiteral("bafyfresh");
                fresh.status = PinStatus::pinned;
                index.replace(position, fresh);
            }
            QCOMPARE(index.positionOf(key), position);
            QCOMPARE(index.pins()[position].cid, QStringLiteral("bafyfresh"));
        }
        // An owner's rows by URL, wherever they sat in the list.
        QCOMPARE(urls(index.pinsForRow("i1", "none")),
                 QStringList({"http://cdn/i1/a.png", "http://cdn/i1/b.png", "http://cdn/i1/x|y.png"}));
    }

    void groupsFollowOwnershipAndOrder()
    {
        Collection c;
        const auto groups = buildFandomGroups(c.ids, c.sets, c.prints, PinIndex(c.pins), {});
        // Project 1 has neither a print nor a set group: no fandom group.
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].projectId, QStringLiteral("p0"));
        const auto &sets = groups[0].setGroups;
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets[0].set.title, QStringLiteral("Alpha"));  // sorted by title
        QCOMPARE(sets[1].set.title, QStringLiteral("Zeta"));
        QCOMPARE(sets[0].itemGroups.size(), 1);  // i3 is not owned
        QCOMPARE(sets[0].itemGroups[0].item.itemId, QStringLiteral("i2"));
        // Two prints of the same pair make one variant group.
        QCOMPARE(sets[0].itemGroups[0].variantGroups.size(), 1);
        const auto &zeta = sets[1].itemGroups[0];
        QCOMPARE(zeta.variantGroups.size(), 2);  // v9 is not owned
        QCOMPARE(zeta.variantGroups[0].variant.variantId, QStringLiteral("v1"));
        QCOMPARE(zeta.variantGroups[1].variant.variantId, QStringLiteral("v2"));
        // The item's own rows are in every variant group (3 + 3 rows there), yet the item counts
        // each asset once: a.png, b.png, c.png, d.png; the set row nowhere.
        QCOMPARE(zeta.variantGroups[0].stats.totalCount, 3);
        QCOMPARE(zeta.stats.totalCount, 4);
        QCOMPARE(zeta.stats.pinnedCount, 2);
        QCOMPARE(zeta.stats.errorCount, 1);
        QCOMPARE(sets[1].stats, zeta.stats);
        // The fandom's total is the set cards' plus the rows Pin All works on outside the tree:
        // Zeta's cover and its variant v9, which nobody owns.
        QCOMPARE(sets[0].stats.totalCount + sets[1].stats.totalCount + 2,
                 PinIndex(c.pins).countsFor(c.prints[0], c.sets[0]).total);
    }

    // The groups hold copies of the items; their document maps are shared with the collection's,
    // never copied (a deep copy per item made the grouping of a large collection many times slower).
    void groupsShareTheItemsDocumentMaps()
    {
        Collection c;
        c.sets[0][0].items[0].contentBack = nlohmann::ordered_json::parse(R"({"art": {"imageUrl": "u", "imageCid": "c"}})");
        c.sets[0][0].items[0].variantContentBack = nlohmann::ordered_json::parse(R"({"v1": {"glowUrl": "g"}})");
        const ItemDocument &original = c.sets[0][0].items[0];
        GroupsCache cache;
        cache.setCollection(c.ids, c.sets, c.prints);
        cache.setPins(c.pins);
        const ItemGroup &zeta = cache.groups()[0].setGroups[1].itemGroups[0];
        QCOMPARE(zeta.item.itemId, QStringLiteral("i1"));
        QCOMPARE(zeta.item, original);
        QVERIFY(zeta.item.contentBack && zeta.item.variantContentBack);
        QCOMPARE(&*zeta.item.contentBack, &*original.contentBack);
        QCOMPARE(&*zeta.item.variantContentBack, &*original.variantContentBack);
        // Equal maps held apart still compare equal; an absent one equals only an absent one.
        ItemDocument apart = original;
        apart.contentBack = nlohmann::ordered_json::parse(R"({"art": {"imageUrl": "u", "imageCid": "c"}})");
        QVERIFY(&*apart.contentBack != &*original.contentBack);
        QCOMPARE(apart, original);
        apart.contentBack = std::nullopt;
        QVERIFY(!(apart == original));
    }

    // A variant owned through two items of one set sits under both; the set counts it once.
    void sharedVariantCountsOnceInItsSet()
    {
        const QList<QString> ids{"p"};
        const QList<QList<SetDocument>> sets{
            {makeSet("s", "Set", {makeItem("a", "A"), makeItem("b", "B")}, {makeVariant("shared", "Gold")})}};
        const QList<QList<OwnedPrint>> prints{{print("a", "shared"), print("b", "shared")}};
        const QList<Pin> pins{makePin("variant:shared", "http://cdn/gold.png", PinStatus::pinned),
                              makePin("item:a", "http://cdn/a.png"), makePin("item:b", "http://cdn/b.png")};
        const PinIndex index(pins);
        const auto groups = buildFandomGroups(ids, sets, prints, index, {});
        const SetGroup &set = groups[0].setGroups[0];
        QCOMPARE(set.itemGroups.size(), 2);
        QCOMPARE(set.itemGroups[0].stats.totalCount, 2);
        QCOMPARE(set.itemGroups[1].stats.totalCount, 2);
        QCOMPARE(set.stats.totalCount, 3);
        QCOMPARE(set.stats.pinnedCount, 1);
        QCOMPARE(index.countsFor(prints[0], sets[0]).total, 3);
        QCOMPARE(urls(distinctPins(set, pins)), QStringList({"http://cdn/a.png", "http://cdn/gold.png", "http://cdn/b.png"}));

        // A row change updates the shared row's share once in the set, once in each item.
        GroupsCache cache;
        cache.setCollection(ids, sets, prints);
        cache.setPins(pins);
        cache.ensureBuilt();
        cache.changeInFlightKeys({pins[0].pinKey()});
        Pin unpinned = pins[0];
        unpinned.status = PinStatus::pending;
        QVERIFY(cache.replacePin(unpinned).applied);
        const SetGroup &after = cache.groups()[0].setGroups[0];
        QCOMPARE(after.stats.pinnedCount, 0);
        QCOMPARE(after.stats.totalCount, 3);
        QCOMPARE(after.stats.inFlightPending, 1);
        QCOMPARE(after.itemGroups[0].stats.inFlightPending, 1);
        QCOMPARE(after.itemGroups[1].stats.inFlightPending, 1);
    }

    void projectWithPrintsButNoMatchingSetStillGetsAGroup()
    {
        const QList<QString> ids{"p"};
        const QList<QList<SetDocument>> sets{{}};
        const QList<QList<OwnedPrint>> prints{{print("i", "v")}};
        const auto groups = buildFandomGroups(ids, sets, prints, PinIndex(QList<Pin>{}), {});
        QCOMPARE(groups.size(), 1);
        QVERIFY(groups[0].setGroups.isEmpty());
    }

    // The counts take every row a Pin All of the fandom works on (see collectionAssets), so a
    // fandom never reads complete while one of them waits.
    void countsCoverEveryRowPinAllWorksOn()
    {
        Collection c;
        const PinIndex index(c.pins);
        // i1: 2 rows, v1: 1, v2: 1, v3: 1, Zeta's cover and its unowned variant v9: 1 each; the
        // rows of the unowned items i3 and i9 are not Pin All's. The item rows count once although
        // i1 has two variants, and v9 once although a set of project 1 lists it too.
        QCOMPARE(index.countsFor(c.prints[0], c.sets[0]), (FandomCounts{1, 3, 7}));
        QCOMPARE(index.countsFor(c.prints[1], c.sets[1]), (FandomCounts{0, 0, 0}));
        // The covers and variants counted are those Pin All lists (given their pictures), among
        // the rows there are.
        QList<SetDocument> pictured = c.sets[0];
        for (SetDocument &set : pictured) {
            set.imageUrl = "http://cdn/" + set.id + "/set.png";
            set.imageCid = QStringLiteral("bafycover");
            for (VariantDocument &variant : set.variants) {
                variant.imageUrl = "http://cdn/" + variant.variantId + "/v.png";
                variant.imageCid = QStringLiteral("bafyvariant");
            }
        }
        QSet<QString> rowOwners;
        for (const Pin &pin : c.pins)
            rowOwners.insert(pin.nftId);
        QSet<QString> listed;
        for (const CollectionAsset &asset : collectionAssets(c.prints[0], pictured)) {
            if (!asset.ownerKey.startsWith(u"item:") && rowOwners.contains(asset.ownerKey))
                listed.insert(asset.ownerKey);
        }
        OwnerShares shares;
        index.countsFor(c.prints[0], c.sets[0], &shares);
        QSet<QString> counted;
        for (int position = 0; position < c.pins.size(); ++position) {
            if (shares.names(index.ownerOfRow(position)) && !c.pins[position].nftId.startsWith(u"item:"))
                counted.insert(c.pins[position].nftId);
        }
        QCOMPARE(counted, (QSet<QString>{"set:sz", "variant:v1", "variant:v2", "variant:v3", "variant:v9"}));
        QCOMPARE(counted, listed);
    }

    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("sets");       // titles of the set groups shown
        QTest::addColumn<QStringList>("itemsOfZeta");  // items of "Zeta" that match
        QTest::newRow("empty shows everything") << "" << QStringList{"Alpha", "Zeta"} << QStringList{"i1"};
        QTest::newRow("set title") << "zet" << QStringList{"Zeta"} << QStringList{"i1"};
        QTest::newRow("item title, any case") << "SPACE" << QStringList{"Zeta"} << QStringList{"i1"};
        QTest::newRow("variant title") << "holo" << QStringList{"Alpha"} << QStringList{};
        QTest::newRow("a single space is a search") << " " << QStringList{"Alpha", "Zeta"} << QStringList{"i1"};
        QTest::newRow("file name matches items, not sets") << "d.png" << QStringList{} << QStringList{"i1"};
        QTest::newRow("nothing") << "xyz" << QStringList{} << QStringList{};
    }
    void search()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, sets);
        QFETCH(QStringList, itemsOfZeta);
        Collection c;
        const auto groups = buildFandomGroups(c.ids, c.sets, c.prints, PinIndex(c.pins), {});
        const auto &setGroups = groups[0].setGroups;
        QStringList shown;
        for (int s : filteredSetGroups(setGroups, search))
            shown << setGroups[s].set.title;
        QCOMPARE(shown, sets);
        const SetGroup &zeta = setGroups[1];
        const QString itemSearch = itemSearchText(zeta, search);
        QStringList items;
        for (const ItemGroup &item : zeta.itemGroups) {
            if (matchesSearch(item, itemSearch, c.pins))
                items << item.item.itemId;
        }
        QCOMPARE(items, itemsOfZeta);
    }

    void setTitleMatchShowsAllItems()
    {
        SetGroup set;
        set.set = makeSet("s", "Ocean Set", {}, {});
        ItemGroup fish;
        fish.item = makeItem("i1", "Fish");
        set.itemGroups = {fish};
        QVERIFY(!matchesSearch(fish, "ocean", {}));
        QCOMPARE(itemSearchText(set, "OCEAN"), QString());
        QCOMPARE(itemSearchText(set, "fish"), QStringLiteral("fish"));
    }

    void heroFigures()
    {
        Collection c;
        // i1 is listed by a second set document too: it counts twice.
        c.sets[0].append(makeSet("sb", "Beta", {makeItem("i1", "Space Cat")}, {}));
        const PinIndex index(c.pins);
        const auto groups = buildFandomGroups(c.ids, c.sets, c.prints, index, {});
        const FandomCounts counts = index.countsFor(c.prints[0], c.sets[0]);
        const HeroFigures hero = kolvex::heroFigures(c.sets[0], c.prints[0], &groups[0], counts);
        QCOMPARE(hero.sets, 3);
        QCOMPARE(hero.items, 3);     // i1 twice, i2 once; i3 is not owned
        QCOMPARE(hero.variants, 3);  // v1, v2 under i1; v3 under i2 (Beta has no owned variant)
        QCOMPARE(hero.pinned, 3);
        QCOMPARE(hero.total, 7);  // with Zeta's cover and v9 (Beta has neither)
        QCOMPARE(hero.percentText(), QStringLiteral("42.9% replicated"));
        QVERIFY(!hero.complete());
        QCOMPARE(distinctItemCount(c.prints[0]), 2);
    }

    // One replaced row, as an event or within a reload of the same rows, updates the same
    // figures a rebuild would give, and only where it sits.
    void cacheReplaceMatchesRebuild_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<bool>("byReload");
        for (const bool byReload : {false, true}) {
            const char *how = byReload ? "reloaded" : "event";
            QTest::addRow("%s: item row pinned", how) << 1 << int(PinStatus::pinned) << true << byReload;
            QTest::addRow("%s: variant row fails", how) << 5 << int(PinStatus::error) << true << byReload;
            QTest::addRow("%s: error row back to pending", how) << 2 << int(PinStatus::pending) << false << byReload;
            QTest::addRow("%s: pinned row unpinned", how) << 0 << int(PinStatus::pending) << true << byReload;
            QTest::addRow("%s: set row", how) << 4 << int(PinStatus::pending) << false << byReload;
        }
    }
    void cacheReplaceMatchesRebuild()
    {
        QFETCH(int, position);
        QFETCH(int, status);
        QFETCH(bool, inFlight);
        QFETCH(bool, byReload);
        Collection c;
        GroupsCache cache;
        cache.setCollection(c.ids, c.sets, c.prints);
        cache.setPins(c.pins);
        QVERIFY(cache.ensureBuilt());
        QSet<QString> keys;
        for (const Pin &pin : c.pins)
            keys.insert(pin.pinKey());
        if (!inFlight)
            keys.clear();
        cache.changeInFlightKeys(keys);

        Pin fresh = c.pins[position];
        fresh.status = PinStatus(status);
        fresh.cid = QStringLiteral("bafynew");
        QList<GroupLocation> locations;
        if (byReload) {
            // Read back as the table gives them: equal rows, other strings.
            QList<Pin> reloaded;
            for (const Pin &pin : c.pins)
                reloaded.append(Pin::fromMap(pin.toMap()));
            reloaded[position] = fresh;
            const auto update = cache.setPins(reloaded);
            QVERIFY(update.inPlace);
            QVERIFY(!update.large);
            locations = update.locations;
        } else {
            const auto update = cache.replacePin(fresh);
            QVERIFY(update.applied);
            locations = update.locations;
        }
        QVERIFY(!cache.ensureBuilt());  // no rebuild happened

        GroupsCache rebuilt;
        QList<Pin> pins = c.pins;
        pins[position] = fresh;
        rebuilt.setCollection(c.ids, c.sets, c.prints);
        rebuilt.setPins(pins);
        rebuilt.setInFlightKeys(keys);
        const auto &a = cache.groups()[0].setGroups;
        const auto &b = rebuilt.groups()[0].setGroups;
        QCOMPARE(a.size(), b.size());
        for (int s = 0; s < a.size(); ++s) {
            QCOMPARE(a[s].stats, b[s].stats);
            for (int i = 0; i < a[s].itemGroups.size(); ++i) {
                QCOMPARE(a[s].itemGroups[i].stats, b[s].itemGroups[i].stats);
                for (int v = 0; v < a[s].itemGroups[i].variantGroups.size(); ++v) {
                    QCOMPARE(a[s].itemGroups[i].variantGroups[v].stats, b[s].itemGroups[i].variantGroups[v].stats);
                    QCOMPARE(pinsOf(a[s].itemGroups[i].variantGroups[v], cache.pins()),
                             pinsOf(b[s].itemGroups[i].variantGroups[v], rebuilt.pins()));
                }
            }
        }
        QCOMPARE(cache.countsFor(0), rebuilt.countsFor(0));
        QCOMPARE(cache.pins(), pins);
        // An item row sits in each variant group of its item; a set row nowhere.
        const int expectedPlaces = c.pins[position].nftId.startsWith("item:i1") ? 2
                                   : c.pins[position].nftId.startsWith("set:")  ? 0
                                                                                : 1;
        QCOMPARE(locations.size(), expectedPlaces);
    }

    // A reload that adds, drops or reorders rows, or changes many, builds the groups again.
    void reloadRebuildsWhenRowsDiffer_data()
    {
        QTest::addColumn<QList<Pin>>("reloaded");
        QTest::addColumn<bool>("inPlace");
        const Collection c;
        QList<Pin> pins = c.pins;
        QTest::newRow("the same rows") << pins << true;
        QList<Pin> added = pins;
        added.append(makePin("variant:v9", "http://cdn/v9-more.png"));
        QTest::newRow("a row added") << added << false;
        QList<Pin> dropped = pins;
        dropped.removeLast();
        QTest::newRow("a row dropped") << dropped << false;
        QList<Pin> swapped = pins;
        swapped.swapItemsAt(0, 1);
        QTest::newRow("two rows swapped") << swapped << false;
        QList<Pin> many = pins;
        for (Pin &pin : many)
            pin.status = PinStatus::pinned;
        QTest::newRow("most rows changed") << many << false;
    }
    void reloadRebuildsWhenRowsDiffer()
    {
        QFETCH(QList<Pin>, reloaded);
        QFETCH(bool, inPlace);
        const Collection c;
        GroupsCache cache;
        cache.setCollection(c.ids, c.sets, c.prints);
        cache.setPins(c.pins);
        cache.ensureBuilt();
        const quint64 generation = cache.generation();
        QCOMPARE(cache.setPins(reloaded).inPlace, inPlace);
        QCOMPARE(cache.ensureBuilt(), !inPlace);
        QCOMPARE(cache.generation() == generation, inPlace);
        QCOMPARE(cache.pins(), reloaded);

        GroupsCache rebuilt;
        rebuilt.setCollection(c.ids, c.sets, c.prints);
        rebuilt.setPins(reloaded);
        QCOMPARE(cache.countsFor(0), rebuilt.countsFor(0));
        QCOMPARE(cache.groups()[0].setGroups.size(), rebuilt.groups()[0].setGroups.size());
        for (int s = 0; s < cache.groups()[0].setGroups.size(); ++s)
            QCOMPARE(cache.groups()[0].setGroups[s].stats, rebuilt.groups()[0].setGroups[s].stats);
    }

    // A change of the collection builds again only the sets it touches; after every step of each
    // sequence the groups, their places, the figures and the counts equal a build from scratch.
    // Rows change and keys go in flight before and between the steps, so the groups kept carry
    // figures that moved since they were built.
    void collectionChangeMatchesAFullBuild_data()
    {
        QTest::addColumn<QList<CollectionChange>>("steps");
        const auto renameSet = [](int project, int s, const char *title) {
            return CollectionChange([=](auto &sets, auto &) { sets[project][s].title = QString::fromUtf8(title); });
        };
        const auto addSet = [](int project, int at, SetDocument set) {
            return CollectionChange([=](auto &sets, auto &) { sets[project].insert(at, set); });
        };
        const auto removeSet = [](int project, int s) {
            return CollectionChange([=](auto &sets, auto &) { sets[project].removeAt(s); });
        };
        const auto addPrint = [](int project, int at, OwnedPrint owned) {
            return CollectionChange([=](auto &, auto &prints) { prints[project].insert(at, owned); });
        };
        const auto removePrint = [](int project, int at) {
            return CollectionChange([=](auto &, auto &prints) { prints[project].removeAt(at); });
        };
        const auto setPrint = [](int project, int at, OwnedPrint owned) {
            return CollectionChange([=](auto &, auto &prints) { prints[project][at] = owned; });
        };
        const SetDocument beta = makeSet("sb", "Beta", {makeItem("i4", "Hopper")}, {makeVariant("v4", "Plain")});
        QTest::newRow("a set renamed moves") << QList<CollectionChange>{renameSet(0, 0, "Aardvark"), renameSet(0, 0, "Zulu")};
        QTest::newRow("two sets of one title keep list order")
            << QList<CollectionChange>{renameSet(0, 1, "Zeta"), renameSet(0, 0, "Alpha")};
        QTest::newRow("a set added, then its item bought")
            << QList<CollectionChange>{addSet(0, 1, beta), addPrint(0, 2, print("i4", "v4"))};
        QTest::newRow("a set removed, another added before it")
            << QList<CollectionChange>{removeSet(0, 0), addSet(0, 0, beta), addPrint(0, 0, print("i4", "v4"))};
        QTest::newRow("a print sold") << QList<CollectionChange>{removePrint(0, 1)};
        QTest::newRow("the last prints of a set sold")
            << QList<CollectionChange>{removePrint(0, 3), removePrint(0, 2)};
        QTest::newRow("a print of another variant")
            << QList<CollectionChange>{setPrint(0, 0, print("i1", "v9")), setPrint(0, 0, print("i1", "v1"))};
        QTest::newRow("a fandom's first print and its last")
            << QList<CollectionChange>{addPrint(1, 0, print("i9", "v9")), removePrint(1, 0)};
        QTest::newRow("an owned item added to a set")
            << QList<CollectionChange>{CollectionChange([](auto &sets, auto &prints) {
                   sets[0][1].items.append(makeItem("i4", "Hopper"));
                   prints[0].append(print("i4", "v3"));
               })};
        QTest::newRow("every set and print gone, then back")
            << QList<CollectionChange>{CollectionChange([](auto &sets, auto &prints) {
                                           sets[0].clear();
                                           prints[0].clear();
                                       }),
                                       CollectionChange([](auto &sets, auto &prints) {
                                           const Collection c;
                                           sets = c.sets;
                                           prints = c.prints;
                                       })};
    }
    void collectionChangeMatchesAFullBuild()
    {
        QFETCH(QList<CollectionChange>, steps);
        Collection c;
        c.pins << makePin("item:i4", "http://cdn/i4/f.png") << makePin("variant:v4", "http://cdn/v4/p.png", PinStatus::pinned)
               << makePin("set:sb", "http://cdn/sb/set.png", PinStatus::error);
        GroupsCache cache;
        cache.setCollection(c.ids, c.sets, c.prints);
        cache.setPins(c.pins);
        QVERIFY(cache.ensureBuilt());
        cache.changeInFlightKeys({c.pins[1].pinKey(), c.pins[9].pinKey()});
        QList<QList<SetDocument>> sets = c.sets;
        QList<QList<OwnedPrint>> prints = c.prints;
        for (int step = 0; step < steps.size(); ++step) {
            steps[step](sets, prints);
            cache.setCollection(c.ids, sets, prints);
            // A row changes between the snapshot and the build.
            Pin changed = cache.pins()[(step * 3) % cache.pins().size()];
            changed.status = changed.status == PinStatus::pinned ? PinStatus::pending : PinStatus::pinned;
            QVERIFY(cache.replacePin(changed).applied);
            const quint64 generation = cache.generation();
            QVERIFY(cache.ensureBuilt());
            QVERIFY(cache.generation() != generation);
            cache.changeInFlightKeys({c.pins[step % c.pins.size()].pinKey(), c.pins[9].pinKey()});

            GroupsCache fresh;
            fresh.setCollection(c.ids, sets, prints);
            fresh.setPins(cache.pins());
            fresh.setInFlightKeys(cache.inFlightKeys());
            const QString where = QStringLiteral("step %1").arg(step);
            QCOMPARE(describe(cache.groups(), cache.pins()), describe(fresh.groups(), fresh.pins()));
            for (int p = 0; p < c.ids.size(); ++p) {
                QVERIFY2(cache.countsFor(p) == fresh.countsFor(p), qPrintable(where));
                QCOMPARE(cache.groupPositionOf(p), fresh.groupPositionOf(p));
            }
            for (const Pin &pin : cache.pins()) {
                const auto places = [&](GroupsCache &of) {
                    QStringList out;
                    for (const GroupLocation &at : of.replacePin(pin).locations)
                        out << QStringLiteral("%1.%2.%3.%4.%5").arg(at.fandom).arg(at.set).arg(at.item).arg(at.variant).arg(at.pin);
                    return out;
                };
                QCOMPARE(places(cache), places(fresh));
            }
        }
    }

    void unknownRowUpdateIsDropped()
    {
        Collection c;
        GroupsCache cache;
        cache.setCollection(c.ids, c.sets, c.prints);
        cache.setPins(c.pins);
        cache.ensureBuilt();
        const auto update = cache.replacePin(makePin("item:i1", "http://cdn/unknown.png", PinStatus::pinned));
        QVERIFY(!update.applied);
        QCOMPARE(cache.pins(), c.pins);
        QCOMPARE(cache.countsFor(0), (FandomCounts{1, 3, 7}));
    }

    // The in-flight keys changed by the keys that came and went give the figures of a fresh
    // build with the resulting keys, whether they came one by one or many at once; keys held
    // already, keys not held, keys in both lists and keys of no row change nothing.
    void inFlightDeltaMatchesRebuild_data()
    {
        QTest::addColumn<QList<int>>("held");     // rows in flight before
        QTest::addColumn<QList<int>>("added");    // rows (-1: a key of no row)
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QList<int>>("after");    // rows in flight after
        QTest::addColumn<int>("places");          // tree places whose look changed
        using L = QList<int>;
        QTest::newRow("the first pending key") << L{} << L{1} << L{} << L{1} << 2;
        QTest::newRow("one pin done, the next taken") << L{1, 7} << L{5} << L{1} << L{5, 7} << 3;
        QTest::newRow("every row at once") << L{} << L{0, 1, 2, 3, 4, 5, 6, 7, 8} << L{} << L{0, 1, 2, 3, 4, 5, 6, 7, 8}
                                           << 7;
        QTest::newRow("every row let go") << L{0, 1, 2, 3, 4, 5, 6, 7, 8} << L{} << L{0, 1, 2, 3, 4, 5, 6, 7, 8} << L{}
                                          << 7;
        QTest::newRow("a pinned and an error row") << L{5} << L{0, 2} << L{} << L{0, 2, 5} << 3;
        QTest::newRow("added while held") << L{1, 5} << L{1} << L{} << L{1, 5} << 0;
        QTest::newRow("removed while not held") << L{1} << L{} << L{5, 7} << L{1} << 0;
        QTest::newRow("went and came back") << L{1} << L{1} << L{1} << L{1} << 0;
        QTest::newRow("came and went") << L{5} << L{1} << L{1} << L{5} << 0;
        QTest::newRow("a key of no row yet") << L{1} << L{-1} << L{} << L{1, -1} << 0;
    }
    void inFlightDeltaMatchesRebuild()
    {
        QFETCH(QList<int>, held);
        QFETCH(QList<int>, added);
        QFETCH(QList<int>, removed);
        QFETCH(QList<int>, after);
        QFETCH(int, places);
        const Collection c;
        const auto keysOf = [&c](const QList<int> &rows) {
            QSet<QString> keys;
            for (int row : rows)
                keys.insert(row < 0 ? QStringLiteral("item:gone|http://cdn/gone.png") : c.pins[row].pinKey());
            return keys;
        };
        GroupsCache cache;
        cache.setCollection(c.ids, c.sets, c.prints);
        cache.setPins(c.pins);
        cache.ensureBuilt();
        cache.changeInFlightKeys(keysOf(held), {});
        const quint64 generation = cache.generation();
        const auto update = cache.changeInFlightKeys(keysOf(added), keysOf(removed));
        QVERIFY(!cache.ensureBuilt());
        QCOMPARE(cache.generation(), generation);
        QCOMPARE(cache.inFlightKeys(), keysOf(after));
        QCOMPARE(update.locations.size(), places);

        GroupsCache rebuilt;
        rebuilt.setCollection(c.ids, c.sets, c.prints);
        rebuilt.setPins(c.pins);
        rebuilt.setInFlightKeys(keysOf(after));
        for (int f = 0; f < rebuilt.groups().size(); ++f) {
            const auto &a = cache.groups()[f].setGroups;
            const auto &b = rebuilt.groups()[f].setGroups;
            QCOMPARE(a.size(), b.size());
            for (int s = 0; s < a.size(); ++s) {
                QCOMPARE(a[s].stats, b[s].stats);
                for (int i = 0; i < a[s].itemGroups.size(); ++i) {
                    QCOMPARE(a[s].itemGroups[i].stats, b[s].itemGroups[i].stats);
                    for (int v = 0; v < a[s].itemGroups[i].variantGroups.size(); ++v)
                        QCOMPARE(a[s].itemGroups[i].variantGroups[v].stats, b[s].itemGroups[i].variantGroups[v].stats);
                }
            }
        }
        // The same change given as the whole new set lands on the same figures.
        GroupsCache whole;
        whole.setCollection(c.ids, c.sets, c.prints);
        whole.setPins(c.pins);
        whole.ensureBuilt();
        whole.changeInFlightKeys(keysOf(held));
        QCOMPARE(whole.changeInFlightKeys(keysOf(after)).locations.size(), places);
        QCOMPARE(whole.groups()[0].setGroups[0].stats, cache.groups()[0].setGroups[0].stats);
        QCOMPARE(whole.groups()[0].setGroups[1].stats, cache.groups()[0].setGroups[1].stats);
    }

    // Before the groups are built, a change only moves the keys; the build takes them all.
    void inFlightDeltaBeforeBuild()
    {
        const Collection c;
        GroupsCache cache;
        cache.setCollection(c.ids, c.sets, c.prints);
        cache.setPins(c.pins);
        cache.changeInFlightKeys({c.pins[1].pinKey(), c.pins[5].pinKey()}, {});
        const auto update = cache.changeInFlightKeys({}, {c.pins[5].pinKey()});
        QVERIFY(update.locations.isEmpty());
        QCOMPARE(cache.inFlightKeys(), QSet<QString>{c.pins[1].pinKey()});
        QVERIFY(cache.ensureBuilt());
        QCOMPARE(cache.groups()[0].setGroups[0].stats.inFlightPending, 0);  // Alpha: holo let go
        QCOMPARE(cache.groups()[0].setGroups[1].stats.inFlightPending, 1);  // Zeta: a.png of i1
    }

    void inFlightChangeAdjustsGroups()
    {
        Collection c;
        GroupsCache cache;
        cache.setCollection(c.ids, c.sets, c.prints);
        cache.setPins(c.pins);
        cache.ensureBuilt();
        const QString pending = c.pins[1].pinKey();  // item:i1 a.png, pending, in both variant groups
        auto update = cache.changeInFlightKeys({pending, c.pins[0].pinKey()});
        QCOMPARE(update.locations.size(), 4);  // each key in two variant groups
        const auto &zeta = cache.groups()[0].setGroups[1];
        QCOMPARE(zeta.stats.inFlightPending, 1);  // one pending asset, though in two variant groups
        QCOMPARE(zeta.itemGroups[0].stats.inFlightPending, 1);
        QCOMPARE(zeta.itemGroups[0].variantGroups[0].stats.statusLabel(), QStringLiteral("Errors"));
        QCOMPARE(zeta.itemGroups[0].variantGroups[1].stats.statusLabel(), QStringLiteral("Pinning"));
        cache.changeInFlightKeys({});
        QCOMPARE(cache.groups()[0].setGroups[1].stats.inFlightPending, 0);
        QCOMPARE(cache.groups()[0].setGroups[1].itemGroups[0].variantGroups[1].stats.statusLabel(),
                 QStringLiteral("Partial"));
    }
};

QTEST_GUILESS_MAIN(TestFandomGroups)
#include "tst_fandom_groups.moc"
