/*
 * Builds a small tree of fandom, set, item and variant groups and checks the flat asset list that
 * replicaAssetsOf makes from it. The variant groups refer to pins by their index in a separate row
 * list, so the tree and that list must be passed together and agree.
 */
#include <QtTest>

#include "config/project_registry.h"
#include "replication/replica_assets.h"

using namespace kolvex;

// The collection as replication takes it from the dashboard's groups.
class TstReplicaAssets : public QObject {
    Q_OBJECT

    static Pin pin(const QString &nftId, const QString &url, const QString &cid)
    {
        Pin p;
        p.nftId = nftId;
        p.assetUrl = url;
        p.cid = cid;
        return p;
    }

private slots:
    void everyRowOnceWithItsReadableName()
    {
        ItemGroup item;
        item.item.itemId = QStringLiteral("item-1");
        item.item.title = QStringLiteral("Dragon");
        const QList<Pin> rows{pin("item-1", "https://cdn/front.png", "bafyFront"),
                              pin("variant:gold", "https://cdn/gold.png", "bafyGold"),
                              pin("variant:silver", "https://cdn/s.png", "")};
        VariantGroup gold;
        gold.rows = {0, 1};
        VariantGroup silver;
        // The item's own rows sit in every variant group: once in the list.
        silver.rows = {0, 2};
        item.variantGroups = {gold, silver};
        SetGroup set;
        set.set.title = QStringLiteral("Fire Set");
        set.itemGroups = {item};
        FandomGroup fandom;
        fandom.projectId = QStringLiteral("kolvex-prod-4b6e");
        fandom.setGroups = {set};

        const QList<ReplicaAsset> assets = replicaAssetsOf({fandom}, rows);
        QStringList keys;
        for (const ReplicaAsset &a : assets)
            keys.append(a.pinKey());
        // The groups name rows 0, 1, 0, 2, and the repeated 0 must add nothing, which leaves three
        // keys. Order counts too, as the lists are compared element by element.
        QCOMPARE(keys, QStringList({"item-1|https://cdn/front.png", "variant:gold|https://cdn/gold.png",
                                    "variant:silver|https://cdn/s.png"}));
        // Variant rows carry the item's title, not their own variant id.
        const QString expectedName = fandomName(fandom.projectId) + QStringLiteral(" · Fire Set · Dragon");
        for (const ReplicaAsset &a : assets) {
            QCOMPARE(a.name, expectedName);
            QCOMPARE(a.fandomKey, fandom.projectId);
        }
        // Index 2 is in range because a mismatch in the key comparison would already have left the
        // test.
        QCOMPARE(assets[2].cid, QString());  // no CID yet: carried, and left out by the engine
    }
};

QTEST_GUILESS_MAIN(TstReplicaAssets)
#include "tst_replica_assets.moc"
