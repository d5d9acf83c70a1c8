#pragma once

#include <QDir>
#include <QString>

#include <QCoroTask>

#include <functional>

#include "ipfs/node_api.h"

namespace kolvex {

struct CarExport {
    QString fileName;  // "{cid}.car"
    qint64 size = 0;
    QString sha256;    // hex
    // The node answered but its archive could not be used (an error status, or a CAR that is
    // not whole); empty when the file was written.
    QString failure;
};

// Writes dir/{cid}.car from the daemon's dag/export: streamed into a temporary file beside it,
// checked (every block re-hashed, the DAG whole, the root the CID), then renamed over the
// final name, so a file under that name is always whole. Raises UnsupportedCallError for a
// node without dag/export, HttpError when the daemon does not answer or shouldStop() ended the
// stream, AppError when the folder cannot be written.
QCoro::Task<CarExport> exportCarFile(NodeApi &node, QString cid, QDir dir, std::function<bool()> shouldStop = {});

// Hex SHA-256 of a file; empty when it cannot be read.
QString fileSha256(const QString &path);

}  // namespace kolvex
