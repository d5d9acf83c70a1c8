#pragma once

#include <QList>

#include "dashboard/fandom_groups.h"
#include "replication/replication_policy.h"

namespace kolvex {

// The collection as replication takes it, from the dashboard's groups and the rows they were
// built over: every distinct asset row once, with its fandom (project id) and its readable name
// "{fandom} · {set} · {item}".
QList<ReplicaAsset> replicaAssetsOf(const QList<FandomGroup> &groups, const QList<Pin> &pins);

}  // namespace kolvex
