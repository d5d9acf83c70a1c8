#include "replication/replica_assets.h"

#include <vector>

#include "config/project_registry.h"

namespace kolvex {

QList<ReplicaAsset> replicaAssetsOf(const QList<FandomGroup> &groups, const QList<Pin> &pins)
{
    QList<ReplicaAsset> assets;
    assets.reserve(pins.size());  // at most one per row, and kept: no doubling room
    // One row per pin key in the list: each is taken once, by its position.
    std::vector<bool> seen(size_t(pins.size()), false);
    for (const FandomGroup &fandom : groups) {
        const QString fandomTitle = fandomName(fandom.projectId);
        for (const SetGroup &set : fandom.setGroups) {
            for (const ItemGroup &item : set.itemGroups) {
                const QString name = QStringLiteral("%1 · %2 · %3").arg(fandomTitle, set.set.title, item.item.title);
                for (const VariantGroup &variant : item.variantGroups) {
                    for (const int row : variant.rows) {
                        if (row >= pins.size() || seen[size_t(row)])
                            continue;
                        seen[size_t(row)] = true;
                        const Pin &pin = pins.at(row);
                        assets.append({pin.nftId, pin.assetUrl, pin.cid, fandom.projectId, name});
                    }
                }
            }
        }
    }
    return assets;
}

}  // namespace kolvex
