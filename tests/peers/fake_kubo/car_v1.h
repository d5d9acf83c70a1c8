#pragma once

// CAR v1 as `dag export` writes it: a varint-prefixed dag-cbor header {"roots": [root],
// "version": 1}, then one varint-prefixed section (binary CID, block bytes) per block, root
// first, then depth-first in link order, each block once.

#include <QByteArray>

namespace kolvex::fakekubo {

QByteArray carHeader(const QByteArray &rootCid);
QByteArray carSection(const QByteArray &cid, const QByteArray &data);

}  // namespace kolvex::fakekubo
