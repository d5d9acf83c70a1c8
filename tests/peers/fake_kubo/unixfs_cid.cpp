#include "unixfs_cid.h"

#include <QCryptographicHash>

namespace kolvex::fakekubo {

namespace {

void putVarint(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

bool readVarint(const QByteArray &in, qsizetype &pos, quint64 &value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= in.size())
            return false;
        const auto byte = quint8(in[pos++]);
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

void putBytesField(QByteArray &out, int field, const QByteArray &bytes)
{
    putVarint(out, quint64(field) << 3 | 2);
    putVarint(out, quint64(bytes.size()));
    out += bytes;
}

void putVarintField(QByteArray &out, int field, quint64 value)
{
    putVarint(out, quint64(field) << 3);
    putVarint(out, value);
}

struct Node {
    QByteArray cid;
    quint64 fileSize = 0;  // bytes of file content below this node
    quint64 dagSize = 0;   // block bytes of this node and everything below it
};

// A UnixFS File node over children; links come before data, as dag-pb's canonical form orders them.
Node makeFileNode(const QList<Node> &children, QList<Block> &blocks)
{
    QByteArray unixfs;
    putVarintField(unixfs, 1, 2);  // Type = File
    quint64 fileSize = 0;
    for (const auto &child : children)
        fileSize += child.fileSize;
    putVarintField(unixfs, 3, fileSize);
    for (const auto &child : children)
        putVarintField(unixfs, 4, child.fileSize);

    QByteArray node;
    quint64 dagSize = 0;
    for (const auto &child : children) {
        QByteArray link;
        putBytesField(link, 1, child.cid);
        putBytesField(link, 2, {});  // empty name, always present
        putVarintField(link, 3, child.dagSize);
        putBytesField(node, 2, link);
        dagSize += child.dagSize;
    }
    putBytesField(node, 1, unixfs);

    Node result;
    result.cid = makeCid(kCodecDagPb, node);
    result.fileSize = fileSize;
    result.dagSize = dagSize + quint64(node.size());
    blocks.append(Block{result.cid, node});
    return result;
}

const char kBase32Alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";

}  // namespace

QByteArray makeCid(quint64 codec, const QByteArray &blockData)
{
    QByteArray cid;
    putVarint(cid, 1);
    putVarint(cid, codec);
    putVarint(cid, 0x12);  // sha2-256
    putVarint(cid, 32);
    cid += QCryptographicHash::hash(blockData, QCryptographicHash::Sha256);
    return cid;
}

quint64 cidCodec(const QByteArray &cid)
{
    qsizetype pos = 0;
    quint64 version = 0, codec = 0;
    if (!readVarint(cid, pos, version) || !readVarint(cid, pos, codec))
        return 0;
    return codec;
}

ImportResult importFile(const QByteArray &content)
{
    ImportResult result;
    QList<Node> level;
    for (qsizetype offset = 0; offset < content.size() || offset == 0; offset += kChunkSize) {
        const auto chunk = content.mid(offset, kChunkSize);
        Node leaf;
        leaf.cid = makeCid(kCodecRaw, chunk);
        leaf.fileSize = quint64(chunk.size());
        leaf.dagSize = quint64(chunk.size());
        result.blocks.append(Block{leaf.cid, chunk});
        level.append(leaf);
        if (content.isEmpty())
            break;
    }
    // A balanced builder fills each node with kMaxLinks children from left to right, so grouping
    // every level in runs of kMaxLinks gives the same tree.
    while (level.size() > 1) {
        QList<Node> parents;
        for (qsizetype i = 0; i < level.size(); i += kMaxLinks)
            parents.append(makeFileNode(level.mid(i, kMaxLinks), result.blocks));
        level = parents;
    }
    result.root = level.first().cid;
    result.size = level.first().dagSize;
    return result;
}

QString cidToString(const QByteArray &cid)
{
    QString out = QStringLiteral("b");
    quint32 buffer = 0;
    int bits = 0;
    for (const auto c : cid) {
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            out += QLatin1Char(kBase32Alphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0)
        out += QLatin1Char(kBase32Alphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

namespace {

std::optional<QByteArray> base32Decode(const QString &text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar ch : text) {
        const auto c = ch.toLower().toLatin1();
        const char *at = std::char_traits<char>::find(kBase32Alphabet, 32, c);
        if (!at || c == 0)
            return std::nullopt;
        buffer = (buffer << 5) | quint32(at - kBase32Alphabet);
        bits += 5;
        if (bits >= 8) {
            out.append(char((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    return out;
}

std::optional<QByteArray> base58Decode(const QString &text)
{
    static const char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    QByteArray out;  // big-endian magnitude
    qsizetype zeros = 0;
    while (zeros < text.size() && text[zeros] == u'1')
        ++zeros;
    for (const QChar ch : text) {
        const auto c = ch.toLatin1();
        const char *at = std::char_traits<char>::find(alphabet, 58, c);
        if (!at || c == 0)
            return std::nullopt;
        quint32 carry = quint32(at - alphabet);
        for (qsizetype i = out.size() - 1; i >= 0; --i) {
            carry += quint32(quint8(out[i])) * 58;
            out[i] = char(carry & 0xff);
            carry >>= 8;
        }
        while (carry > 0) {
            out.prepend(char(carry & 0xff));
            carry >>= 8;
        }
    }
    return QByteArray(zeros, '\0') + out;
}

}  // namespace

std::optional<QByteArray> cidFromString(const QString &text)
{
    if (text.size() < 2)
        return std::nullopt;
    std::optional<QByteArray> out;
    if (text[0] == u'b')
        out = base32Decode(text.mid(1));
    else if (text[0] == u'z')
        out = base58Decode(text.mid(1));
    if (!out)
        return std::nullopt;
    qsizetype pos = 0;
    quint64 version = 0, codec = 0, hashCode = 0, hashLength = 0;
    if (!readVarint(*out, pos, version) || version != 1 || !readVarint(*out, pos, codec) ||
        !readVarint(*out, pos, hashCode) || !readVarint(*out, pos, hashLength) ||
        quint64(out->size() - pos) != hashLength)
        return std::nullopt;
    return out;
}

std::optional<QList<QByteArray>> dagPbLinks(const QByteArray &node)
{
    QList<QByteArray> links;
    qsizetype pos = 0;
    while (pos < node.size()) {
        quint64 key = 0, length = 0;
        if (!readVarint(node, pos, key) || (key & 7) != 2 || !readVarint(node, pos, length) ||
            length > quint64(node.size() - pos))
            return std::nullopt;
        const auto value = node.mid(pos, qsizetype(length));
        pos += qsizetype(length);
        if ((key >> 3) != 2)
            continue;  // Data
        qsizetype lpos = 0;
        while (lpos < value.size()) {
            quint64 lkey = 0, lvalue = 0;
            if (!readVarint(value, lpos, lkey))
                return std::nullopt;
            if ((lkey & 7) == 0) {
                if (!readVarint(value, lpos, lvalue))
                    return std::nullopt;
                continue;
            }
            if ((lkey & 7) != 2 || !readVarint(value, lpos, lvalue) || lvalue > quint64(value.size() - lpos))
                return std::nullopt;
            if ((lkey >> 3) == 1)
                links.append(value.mid(lpos, qsizetype(lvalue)));
            lpos += qsizetype(lvalue);
        }
    }
    return links;
}

}  // namespace kolvex::fakekubo
