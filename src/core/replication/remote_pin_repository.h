#pragma once

#include <QList>
#include <QString>

#include <QCoroTask>

#include "replication/pinning_service_api.h"

namespace kolvex {

class Database;

// One asset's copy on one remote service: a row of remote_pins.
struct RemotePinRow {
    QString serviceId;
    QString nftId;
    QString assetUrl;
    QString cid;
    QString requestId;  // empty until the service gave one
    RemoteStatus status = RemoteStatus::queued;
    QString reason;           // the service's words (shown, cut and escaped) or why the app stopped
    qint64 nextCheckAt = 0;   // ms since the epoch
    int stableChecks = 0;     // checks in a row that found the status unchanged
    bool requesting = false;  // a POST went out and its answer was not recorded

    QString pinKey() const { return nftId + u'|' + assetUrl; }
    bool operator==(const RemotePinRow &) const = default;
};

// The only code that reads or writes remote_pins; each call is one job on the database worker.
class RemotePinRepository {
public:
    explicit RemotePinRepository(Database &database) : m_database(database) {}

    // Every row of the service (every service's with an empty id).
    QCoro::Task<QList<RemotePinRow>> rows(QString serviceId = {});
    // Inserts or replaces the rows, in one transaction.
    QCoro::Task<> save(QList<RemotePinRow> rows);
    // Deletes these rows (by service and asset), in one transaction.
    QCoro::Task<> erase(QList<RemotePinRow> rows);
    QCoro::Task<> eraseService(QString serviceId);

private:
    Database &m_database;
};

}  // namespace kolvex
