#pragma once

// The content addressing of `add --cid-version=1`: raw leaves of 256 KiB, a balanced DAG of
// dag-pb/UnixFS File nodes with at most 174 links each, sha2-256 multihashes, CIDv1 written in
// base32 lower case with the multibase prefix "b".

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kolvex::fakekubo {

inline constexpr qsizetype kChunkSize = 256 * 1024;
inline constexpr int kMaxLinks = 174;
inline constexpr quint64 kCodecRaw = 0x55;
inline constexpr quint64 kCodecDagPb = 0x70;

struct Block {
    QByteArray cid;   // binary CIDv1
    QByteArray data;  // the block's bytes
};

struct ImportResult {
    QByteArray root;     // binary CID of the root
    quint64 size = 0;    // cumulative DAG size of the root (what add reports as "Size")
    QList<Block> blocks; // every block, leaves first, root last
};

ImportResult importFile(const QByteArray &content);

QByteArray makeCid(quint64 codec, const QByteArray &blockData);
quint64 cidCodec(const QByteArray &cid);
QString cidToString(const QByteArray &cid);
// Accepts a CIDv1 in base32 ("b...") or base58btc ("z..."); nullopt for anything else.
std::optional<QByteArray> cidFromString(const QString &text);

// The link targets of a dag-pb node, in order; nullopt when the bytes are not a dag-pb node.
std::optional<QList<QByteArray>> dagPbLinks(const QByteArray &node);

}  // namespace kolvex::fakekubo
