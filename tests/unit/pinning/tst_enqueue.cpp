/*
 * Checks what enqueueAll writes to the pins table for given prints and set documents. Each test
 * opens an application database of its own, builds documents with the small helpers, awaits the
 * enqueue and reads the rows back through the service's repository. A row is identified by owner
 * key and asset URL, so a repeated enqueue meets its own earlier rows. The central rule is that
 * such a row is rewritten as pending with the CID from the documents unless it is already pinned.
 * The later tests look at a pin that lands during an enqueue and at failures part of the way
 * through.
 */
#include <QtTest>

#include "pinning/asset_extraction.h"
#include "pinning/pin_service.h"
#include "test_support.h"
#include "store/database.h"
#include "store/sqlite_statement.h"
#include "support/test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using Json = nlohmann::ordered_json;

namespace {

// JSON written with single quotes, which keeps the literals readable (and moc-friendly).
Json json(const char *singleQuoted)
{
    // Replaces each single quote, so the text passed in cannot contain an apostrophe of its own.
    return Json::parse(QByteArray(singleQuoted).replace('\'', '"').toStdString());
}

// Both texts are always present, even when "" is passed. A test that needs a missing one has to
// leave the field unset or reset it.
ContentFront front(const char *url, const char *cid)
{
    ContentFront f;
    f.imageUrl = QString::fromUtf8(url);
    f.imageCid = QString::fromUtf8(cid);
    return f;
}

VariantDocument variant(const char *id, const char *url, const char *cid)
{
    VariantDocument v;
    v.variantId = QString::fromUtf8(id);
    v.imageUrl = QString::fromUtf8(url);
    v.imageCid = QString::fromUtf8(cid);
    return v;
}

// The two maps stay absent unless given, so an item made from an ID alone has nothing to extract.
ItemDocument item(const char *id, QList<ContentFront> fronts = {}, std::optional<Json> back = std::nullopt,
                  std::optional<Json> variantBack = std::nullopt)
{
    ItemDocument i;
    i.itemId = QString::fromUtf8(id);
    i.contentFront = fronts;
    i.contentBack = back;
    i.variantContentBack = variantBack;
    return i;
}

// Tests match prints by item ID; the second field has the same filler value throughout.
OwnedPrint print(const char *itemId)
{
    return OwnedPrint{QString::fromUtf8(itemId), QStringLiteral("v")};
}

// A set with cover, two variants and two items, of which the caller owns some.
SetDocument fullSet()
{
    SetDocument s;
    s.id = QStringLiteral("s1");
    s.imageUrl = QStringLiteral("https://cdn/set.png");
    s.imageCid = QStringLiteral("cSet");
    s.variants = {variant("gold", "https://cdn/gold.png", "cGold"), variant("silver", "https://cdn/silver.png", "cSilver")};
    ContentFront withBackground = front("https://cdn/i1.png", "cI1");
    withBackground.backgroundImageUrl = QStringLiteral("https://cdn/i1-bg.png");
    withBackground.backgroundImageCid = QStringLiteral("cI1bg");
    // Item i1 uses all the sources an item has: a front with background, a map with a nested map,
    // and a map with paired lists. Item i2 has only a front, so a single leaked row gives it away.
    s.items = {
        item("i1", {withBackground},
             json("{'imageUrl':'https://cdn/back.png','imageCid':'cBack','frame':{'glowCid':'cGlow','glowUrl':'https://cdn/glow.png'}}"),
             json("{'pageCids':['cP1','cP2'],'pageUrls':['https://cdn/p1.png','https://cdn/p2.png']}")),
        item("i2", {front("https://cdn/i2.png", "cI2")}),
    };
    return s;
}

// Keeps the order of the rows, so comparing the result also tests the order of writing. The pin
// date and the error message are left out and need checks of their own.
QStringList rowsOf(const QList<Pin> &pins)
{
    QStringList out;
    for (const Pin &p : pins)
        out << p.nftId + u'|' + p.assetUrl + u'|' + p.cid + u'|' + pinStatusName(p.status);
    return out;
}

}  // namespace

class TestEnqueue : public QObject {
    Q_OBJECT

private slots:
    void ownedItemsDecideWhatIsWritten()
    {
        // Declared first and so destroyed last, after the service that works on the database.
        TempHome home;
        PinService service(*wait(openAppDatabase()));
        SetDocument unowned = fullSet();
        unowned.id = QStringLiteral("s0");
        // With every item ID changed, no print matches this set. Its variants have the same keys
        // as those of s1, so the cover under set:s0 is what would show that the set was written
        // after all.
        for (auto &i : unowned.items)
            i.itemId += QStringLiteral("-other");
        const QList<SetDocument> sets{unowned, fullSet()};
        const QList<OwnedPrint> prints{print("i1")};
        wait(service.enqueueAll(prints, sets));

        // In write order: cover, every variant (owned or not), the owned item's fronts and
        // both of its maps; nothing of the unowned set or of the item not owned.
        const QStringList expected{
            "set:s1|https://cdn/set.png|cSet|pending",
            "variant:gold|https://cdn/gold.png|cGold|pending",
            "variant:silver|https://cdn/silver.png|cSilver|pending",
            "item:i1|https://cdn/i1.png|cI1|pending",
            "item:i1|https://cdn/i1-bg.png|cI1bg|pending",
            "item:i1|https://cdn/back.png|cBack|pending",
            "item:i1|https://cdn/glow.png|cGlow|pending",
            "item:i1|https://cdn/p1.png|cP1|pending",
            "item:i1|https://cdn/p2.png|cP2|pending",
        };
        // Nine rows: one cover, two variants, two from the front of i1, two from its contentBack
        // and two from its variantContentBack.
        QCOMPARE(rowsOf(wait(service.repository.getAll())), expected);
        for (const Pin &p : wait(service.repository.getAll())) {
            QVERIFY(!p.pinnedAt);
            QVERIFY(!p.errorMessage);
        }
    }

    void nothingOwnedWritesNothing()
    {
        TempHome home;
        PinService service(*wait(openAppDatabase()));
        wait(service.enqueueAll({}, {fullSet()}));
        // A print whose item is in none of the sets has the same effect as having no prints; the
        // cover and variants are not written either.
        wait(service.enqueueAll({print("nope")}, {fullSet()}));
        QVERIFY(wait(service.repository.getAll()).isEmpty());
    }

    void sharedOwnerAndPresence()
    {
        TempHome home;
        PinService service(*wait(openAppDatabase()));
        // The same item id in two sets is one owner: one row per URL. Empty texts are
        // present; a missing CID or URL is not.
        SetDocument a;
        a.id = QStringLiteral("a");
        // Assigning an empty QString makes the field present but empty, which gives the row set:a
        // with no URL and no CID.
        a.imageUrl = QString();
        a.imageCid = QString();
        a.items = {item("shared", {front("https://cdn/x.png", "c1")})};
        VariantDocument noCid = variant("v", "https://cdn/v.png", "");
        // The helper has set an empty text, which would count as present; reset() makes the CID
        // truly missing, so the variant gets no row.
        noCid.imageCid.reset();
        a.variants = {noCid};
        SetDocument b;
        b.id = QStringLiteral("b");
        b.imageUrl = QStringLiteral("https://cdn/b.png");  // no CID: not written
        b.items = {item("shared", {front("https://cdn/x.png", "c2")})};
        wait(service.enqueueAll({print("shared")}, {a, b}));
        // Both sets lead to the key item:shared with the same URL. Set a writes c1, then set b
        // rewrites the still pending row with c2, so the later set wins.
        const QStringList expected{"set:a|||pending", "item:shared|https://cdn/x.png|c2|pending"};
        QCOMPARE(rowsOf(wait(service.repository.getAll())), expected);
    }

    void stateTable()
    {
        TempHome home;
        PinService service(*wait(openAppDatabase()));
        auto &repo = service.repository;
        SetDocument s;
        s.id = QStringLiteral("s");
        s.items = {item("i", {front("https://cdn/pending.png", "old"), front("https://cdn/error.png", "old"),
                              front("https://cdn/pinned.png", "old"), front("https://cdn/new.png", "new")})};
        wait(service.enqueueAll({print("i")}, {s}));
        // The first enqueue left every row pending. These two calls move one row to error and one
        // to pinned, so the next enqueue meets all three states.
        wait(repo.updateError(QStringLiteral("item:i"), QStringLiteral("https://cdn/error.png"), QStringLiteral("boom")));
        wait(repo.updateStatus(QStringLiteral("item:i"), QStringLiteral("https://cdn/pinned.png"), PinStatus::pinned));
        // Kept as a whole for the comparison after the reruns, which covers the pin date as well.
        const auto pinnedBefore = wait(repo.getOne(QStringLiteral("item:i"), QStringLiteral("https://cdn/pinned.png")));
        QVERIFY(pinnedBefore && pinnedBefore->pinnedAt);
        // A row that is in the table but no longer in the documents stays.
        wait(repo.upsert(Pin{QStringLiteral("item:gone"), QStringLiteral("https://cdn/gone.png"), QStringLiteral("g"),
                             std::nullopt, PinStatus::pending, std::nullopt, PinSource::unknown, std::nullopt}));

        // The documents now give new CIDs, and one asset is new.
        for (auto &f : s.items[0].contentFront)
            f.imageCid = QStringLiteral("doc");
        // Run twice, because the second run meets rows the first has just rewritten and must
        // neither add to them nor change the outcome.
        for (int run = 0; run < 2; ++run)
            wait(service.enqueueAll({print("i")}, {s}));

        const auto pinned = wait(repo.getOne(QStringLiteral("item:i"), QStringLiteral("https://cdn/pinned.png")));
        QCOMPARE(*pinned, *pinnedBefore);  // untouched: status, date-time and old CID
        const auto error = wait(repo.getOne(QStringLiteral("item:i"), QStringLiteral("https://cdn/error.png")));
        QCOMPARE(error->status, PinStatus::pending);
        QCOMPARE(error->cid, QStringLiteral("doc"));
        // Going back to pending clears the message "boom"; a retry should not carry the old error
        // along.
        QVERIFY(!error->errorMessage && !error->pinnedAt);
        const auto pending = wait(repo.getOne(QStringLiteral("item:i"), QStringLiteral("https://cdn/pending.png")));
        QCOMPARE(pending->cid, QStringLiteral("doc"));
        QCOMPARE(pending->status, PinStatus::pending);
        // Four fronts and the row for item:gone. The repeated runs added none, and enqueueing does
        // not delete rows the documents no longer mention.
        QCOMPARE(wait(repo.getAll()).size(), 5);
        QVERIFY(wait(repo.getOne(QStringLiteral("item:gone"), QStringLiteral("https://cdn/gone.png"))));

        // After a reset the pinned row is pending too, so the next enqueue rewrites it.
        wait(repo.resetAll());
        // The CID held back while the row was pinned is now taken over, so the pinned state alone
        // was protecting the old one.
        wait(service.enqueueAll({print("i")}, {s}));
        QCOMPARE(wait(repo.getOne(QStringLiteral("item:i"), QStringLiteral("https://cdn/pinned.png")))->cid,
                 QStringLiteral("doc"));
    }

    // What one enqueue makes of a row already in the table, field by field.
    void existingRowTable_data()
    {
        QTest::addColumn<QString>("before");  // the row's state before the enqueue; "none": no row
        QTest::addColumn<bool>("rewritten");  // becomes pending with the documents' CID, else untouched
        QTest::newRow("no row") << "none" << true;
        QTest::newRow("pending") << "pending" << true;
        QTest::newRow("error") << "error" << true;
        QTest::newRow("pinned") << "pinned" << false;
        // Only the exact text counts as pinned, as when the row is read.
        QTest::newRow("status in another case") << "PINNED" << true;
    }

    void existingRowTable()
    {
        QFETCH(QString, before);
        QFETCH(bool, rewritten);
        TempHome home;
        Database *database = wait(openAppDatabase());
        PinService service(*database);
        const QString owner = QStringLiteral("item:i"), url = QStringLiteral("https://cdn/f.png");
        if (before != QLatin1String("none")) {
            // Written in plain SQL because the status has to be any text, such as PINNED, which a
            // PinStatus value cannot express. The lambda copies what it needs, so it does not
            // depend on this scope when the database runs it.
            auto seed = [=](sqlite3 *c) {
                // Every seeded row has a pin date and the message 'why', even a pending one, so
                // the rewritten cases also show that both are cleared.
                Statement s(c, "INSERT INTO pins (nft_id, asset_url, cid, pinned_at, status, error_message) VALUES (?, ?, 'old', '2024-03-05T14:07:09.123', ?, 'why')");
                s.bind(1, owner).bind(2, url).bind(3, before);
                s.run();
            };
            wait(database->run(std::move(seed)));
        }
        // Empty in the "none" row. It is read only in the untouched branch, where a row was
        // seeded.
        const std::optional<Pin> old = wait(service.repository.getOne(owner, url));
        SetDocument s;
        s.id = QStringLiteral("s");
        s.items = {item("i", {front("https://cdn/f.png", "doc")})};
        wait(service.enqueueAll({print("i")}, {s}));

        const QList<Pin> rows = wait(service.repository.getAll());
        QCOMPARE(rows.size(), 1);
        if (rewritten) {
            // Compares the full row, so a field left over from the seeded one would show.
            const Pin expected{owner, url, QStringLiteral("doc"), std::nullopt, PinStatus::pending, std::nullopt, PinSource::unknown, std::nullopt};
            QCOMPARE(rows[0], expected);
        } else {
            QCOMPARE(rows[0], *old);
            QCOMPARE(rows[0].cid, QStringLiteral("old"));
            QVERIFY(rows[0].pinnedAt);
        }
    }

    // A row pinned while an enqueue is under way (its first database call already queued,
    // the enqueue not finished) stays pinned: the enqueue never takes it back to pending.
    void pinDuringEnqueueStaysPinned_data()
    {
        QTest::addColumn<bool>("newCid");
        QTest::newRow("pinned with the expected CID") << false;
        QTest::newRow("pinned with the CID the daemon gave") << true;
    }

    void pinDuringEnqueueStaysPinned()
    {
        QFETCH(bool, newCid);
        TempHome home;
        PinService service(*wait(openAppDatabase()));
        auto &repo = service.repository;
        const QList<OwnedPrint> prints{print("i1")};
        const QList<SetDocument> sets{fullSet()};
        wait(service.enqueueAll(prints, sets));  // every row pending
        const QString owner = QStringLiteral("item:i1"), url = QStringLiteral("https://cdn/i1.png");

        bool enqueued = false;
        // The coroutine reaches its captures through this closure, so the closure has to stay
        // alive until the task is done. Calling a temporary lambda here would leave the running
        // task with dangling references.
        auto enqueue = [&]() -> QCoro::Task<> {
            co_await service.enqueueAll(prints, sets);
            enqueued = true;
        };
        // QCoro tasks start at once and run to their first suspension, so the enqueue is already
        // under way when this line returns. The check below confirms that it has not finished.
        QCoro::Task<> running = enqueue();
        QVERIFY(!enqueued);
        // Started while the enqueue is still open, so the pin falls between its steps. An enqueue
        // that decided from statuses read earlier would overwrite the pin; the decision has to
        // hold at the moment of writing.
        QCoro::Task<> pin = newCid ? repo.updateCidAndMarkPinned(owner, url, QStringLiteral("bafyFromDaemon"))
                                   : repo.updateStatus(owner, url, PinStatus::pinned);
        wait(std::move(pin));
        wait(std::move(running));
        QVERIFY(enqueued);

        const auto row = wait(repo.getOne(owner, url));
        QVERIFY(row);
        QCOMPARE(row->status, PinStatus::pinned);
        QVERIFY(row->pinnedAt);
        // updateStatus leaves the CID alone, so the one from the documents stays; in the other
        // case the daemon's CID must survive the enqueue.
        QCOMPARE(row->cid, newCid ? QStringLiteral("bafyFromDaemon") : QStringLiteral("cI1"));
        // The other rows were written as usual.
        QCOMPARE(wait(repo.countByStatus(PinStatus::pending)), 8);
    }

    void typeFailureKeepsEarlierRows()
    {
        TempHome home;
        PinService service(*wait(openAppDatabase()));
        SetDocument s;
        s.id = QStringLiteral("s");
        s.imageUrl = QStringLiteral("https://cdn/set.png");
        s.imageCid = QStringLiteral("cSet");
        // The map begins with a good pair, aCid and aUrl, and fails only at the 2 in listCids.
        s.items = {item("i", {front("https://cdn/f.png", "cF")},
                        json("{'aCid':'cA','aUrl':'https://cdn/a.png','listCids':['c1',2],'listUrls':['https://cdn/1.png','https://cdn/2.png']}")),
                   item("later", {front("https://cdn/later.png", "cL")})};
        QVERIFY_THROWS_EXCEPTION(AssetTypeError, wait(service.enqueueAll({print("i"), print("later")}, {s})));
        // Rows written before the failure stay, so the enqueue is not one transaction. The good
        // pair cA is missing because the map is extracted as a whole before any of it is written,
        // and the item "later" is never reached.
        const QStringList expected{"set:s|https://cdn/set.png|cSet|pending", "item:i|https://cdn/f.png|cF|pending"};
        QCOMPARE(rowsOf(wait(service.repository.getAll())), expected);
    }

    void databaseFailureIsRaised()
    {
        TempHome home;
        // The pointer is kept because the test runs its own statement on the database the service
        // uses.
        Database *database = wait(openAppDatabase());
        PinService service(*database);
        // The pin table is gone: every statement on it fails.
        auto dropTable = [](sqlite3 *c) { exec(c, "DROP TABLE pins"); };
        wait(database->run(std::move(dropTable)));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, wait(service.enqueueAll({print("i")}, {fullSet()})));
    }
};

QTEST_GUILESS_MAIN(TestEnqueue)
#include "tst_enqueue.moc"
