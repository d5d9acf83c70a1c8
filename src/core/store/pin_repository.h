#pragma once

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "store/pin.h"

namespace kolvex {

// The only code that reads or writes pins. Stateless: each call opens (the cached) database
// and runs one statement on its worker.
class PinRepository {
public:
    QCoro::Task<QList<Pin>> getAll();
    QCoro::Task<std::optional<Pin>> getOne(QString nftId, QString assetUrl);
    QCoro::Task<> upsert(Pin pin);
    QCoro::Task<> updateStatus(QString nftId, QString assetUrl, PinStatus status);
    QCoro::Task<> updateCidAndMarkPinned(QString nftId, QString assetUrl, QString cid);
    QCoro::Task<> updateError(QString nftId, QString assetUrl, QString message);
    QCoro::Task<> resetAll();
    QCoro::Task<qint64> countByStatus(PinStatus status);
    // Sets every `pinned` row whose CID stillHeld rejects back to `pending`, in one transaction
    // (stillHeld runs on the database worker); returns how many rows changed.
    QCoro::Task<int> returnMissingToPending(std::function<bool(const QString &cid)> stillHeld);
};

}  // namespace kolvex
