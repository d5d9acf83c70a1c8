#include "replication/replica_assets.h"

#include <QSet>

#include "config/project_registry.h"

namespace kolvex {

QList<ReplicaAsset> replicaAssetsOf(const QList<FandomGroup> &groups, const QList<Pin> &pins)
{
    QList<ReplicaAsset> assets;
    QSet<QString> seen;
    for (const FandomGroup &fandom : groups) {
        const QString fandomTitle = fandomName(fandom.projectId);
        for (const SetGroup &set : fandom.setGroups) {
            for (const ItemGroup &item : set.itemGroups) {
                const QString name = QStringLiteral("%1 · %2 · %3").arg(fandomTitle, set.set.title, item.item.title);
                for (const Pin &pin : distinctPins(item, pins)) {
                    if (seen.contains(pin.pinKey()))
                        continue;
                    seen.insert(pin.pinKey());
                    assets.append({pin.nftId, pin.assetUrl, pin.cid, fandom.projectId, name});
                }
            }
        }
    }
    return assets;
}

}  // namespace kolvex
