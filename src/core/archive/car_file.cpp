#include "archive/car_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <optional>

#include "archive/sha256.h"
#include "ipfs/cid.h"

namespace kolvex {

namespace {

constexpr quint64 kCodecDagPb = 0x70;
constexpr quint64 kHashSha256 = 0x12;
constexpr quint64 kHashIdentity = 0x00;
// Larger sections are refused rather than read into memory; the daemon's blocks are at most 1 MiB
// (2 MiB for a raw block on current versions).
constexpr quint64 kMaxSection = 4 * 1024 * 1024;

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

// A varint read straight from the file; none at the end of the file or on a broken one.
std::optional<quint64> readVarint(QFile &file, bool &atEnd)
{
    quint64 value = 0;
    atEnd = false;
    for (int shift = 0; shift < 64; shift += 7) {
        char c = 0;
        if (!file.getChar(&c)) {
            atEnd = shift == 0;
            return std::nullopt;
        }
        value |= quint64(quint8(c) & 0x7f) << shift;
        if (!(quint8(c) & 0x80))
            return value;
    }
    return std::nullopt;
}

struct ParsedCid {
    QByteArray cid;  // the CID's own bytes
    quint64 codec = kCodecDagPb;
    quint64 hashCode = 0;
    QByteArray digest;
};

// The CID at the front of bytes (a CIDv0 is a bare sha2-256 multihash).
std::optional<ParsedCid> parseCid(const QByteArray &bytes, qsizetype &pos)
{
    const qsizetype start = pos;
    ParsedCid parsed;
    if (bytes.size() - pos >= 34 && quint8(bytes[pos]) == 0x12 && quint8(bytes[pos + 1]) == 0x20) {
        parsed.hashCode = kHashSha256;
        parsed.digest = bytes.mid(pos + 2, 32);
        pos += 34;
        parsed.cid = bytes.mid(start, 34);
        return parsed;
    }
    quint64 version = 0, length = 0;
    if (!readVarint(bytes, pos, version) || version != 1 || !readVarint(bytes, pos, parsed.codec) ||
        !readVarint(bytes, pos, parsed.hashCode) || !readVarint(bytes, pos, length) ||
        length > quint64(bytes.size() - pos))
        return std::nullopt;
    parsed.digest = bytes.mid(pos, qsizetype(length));
    pos += qsizetype(length);
    parsed.cid = bytes.mid(start, pos - start);
    return parsed;
}

// The link targets of a dag-pb node (PBNode field 2 holds PBLinks, whose field 1 is the hash).
std::optional<QList<QByteArray>> dagPbLinks(const QByteArray &node)
{
    QList<QByteArray> links;
    qsizetype pos = 0;
    while (pos < node.size()) {
        quint64 key = 0, length = 0;
        if (!readVarint(node, pos, key) || (key & 7) != 2 || !readVarint(node, pos, length) ||
            length > quint64(node.size() - pos))
            return std::nullopt;
        const QByteArray field = node.mid(pos, qsizetype(length));
        pos += qsizetype(length);
        if ((key >> 3) != 2)
            continue;
        qsizetype p = 0;
        while (p < field.size()) {
            quint64 k = 0, v = 0;
            if (!readVarint(field, p, k))
                return std::nullopt;
            if ((k & 7) == 0) {
                if (!readVarint(field, p, v))
                    return std::nullopt;
                continue;
            }
            if ((k & 7) != 2 || !readVarint(field, p, v) || v > quint64(field.size() - p))
                return std::nullopt;
            if ((k >> 3) == 1)
                links.append(field.mid(p, qsizetype(v)));
            p += qsizetype(v);
        }
    }
    return links;
}

// The little dag-cbor a CAR v1 header uses: a map of "roots" (CIDs under tag 42) and "version".
class CborReader {
public:
    explicit CborReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    bool head(quint8 &major, quint64 &value)
    {
        if (m_pos >= m_bytes.size())
            return false;
        const auto first = quint8(m_bytes[m_pos++]);
        major = first >> 5;
        const quint8 info = first & 0x1f;
        if (info < 24) {
            value = info;
            return true;
        }
        const int size = info == 24 ? 1 : info == 25 ? 2 : info == 26 ? 4 : info == 27 ? 8 : 0;
        if (size == 0 || m_pos + size > m_bytes.size())
            return false;
        value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(m_bytes[m_pos++]);
        return true;
    }

    std::optional<QByteArray> take(quint64 length)
    {
        if (length > quint64(m_bytes.size() - m_pos))
            return std::nullopt;
        const QByteArray out = m_bytes.mid(m_pos, qsizetype(length));
        m_pos += qsizetype(length);
        return out;
    }

    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

struct Header {
    QList<QByteArray> roots;
    quint64 version = 0;
};

std::optional<Header> parseHeader(const QByteArray &bytes)
{
    CborReader cbor(bytes);
    quint8 major = 0;
    quint64 entries = 0;
    if (!cbor.head(major, entries) || major != 5)
        return std::nullopt;
    Header header;
    for (quint64 i = 0; i < entries; ++i) {
        quint64 length = 0;
        if (!cbor.head(major, length) || major != 3)
            return std::nullopt;
        const auto key = cbor.take(length);
        if (!key)
            return std::nullopt;
        if (*key == "version") {
            if (!cbor.head(major, header.version) || major != 0)
                return std::nullopt;
        } else if (*key == "roots") {
            quint64 count = 0;
            if (!cbor.head(major, count) || major != 4)
                return std::nullopt;
            for (quint64 r = 0; r < count; ++r) {
                quint64 tag = 0, size = 0;
                if (!cbor.head(major, tag) || major != 6 || tag != 42 || !cbor.head(major, size) || major != 2)
                    return std::nullopt;
                const auto cid = cbor.take(size);
                if (!cid || cid->isEmpty() || cid->at(0) != '\0')
                    return std::nullopt;
                header.roots.append(cid->mid(1));
            }
        } else {
            return std::nullopt;
        }
    }
    if (!cbor.atEnd())
        return std::nullopt;
    return header;
}

CarCheck failed(CarCheck check, const QString &error)
{
    check.ok = false;
    check.error = error;
    return check;
}

}  // namespace

QByteArray canonicalCid(const QByteArray &binary)
{
    if (binary.size() == 34 && quint8(binary[0]) == 0x12 && quint8(binary[1]) == 0x20)
        return QByteArray("\x01\x70", 2) + binary;
    return binary;
}

QString cidV1Text(const QByteArray &binary)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    QString text = QStringLiteral("b");
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : binary) {
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            text += QLatin1Char(alphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0)
        text += QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]);
    return text;
}

QString carFileName(const QString &cidText)
{
    const auto binary = decodeCid(cidText.trimmed());
    if (!binary || binary->isEmpty())
        return {};
    return cidV1Text(canonicalCid(*binary)) + QStringLiteral(".car");
}

CarCheck checkCarFile(const QString &path, const QByteArray &expectedRoot)
{
    CarCheck check;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(check, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    check.bytes = file.size();

    bool atEnd = false;
    const auto headerLength = readVarint(file, atEnd);
    if (!headerLength || *headerLength == 0 || *headerLength > kMaxSection)
        return failed(check, QStringLiteral("no CAR header"));
    const auto header = parseHeader(file.read(qint64(*headerLength)));
    if (!header)
        return failed(check, QStringLiteral("the header is not a CAR header"));
    if (header->version != 1)
        return failed(check, QStringLiteral("CAR version %1, not 1").arg(header->version));
    check.roots = header->roots;
    if (check.roots.isEmpty())
        return failed(check, QStringLiteral("the header names no root"));
    if (!expectedRoot.isEmpty() &&
        (check.roots.size() != 1 || canonicalCid(check.roots.first()) != canonicalCid(expectedRoot)))
        return failed(check, QStringLiteral("its root is not %1").arg(cidV1Text(canonicalCid(expectedRoot))));

    // Blocks may come in any order (the format does not fix one): what matters is that every
    // block hashes to its CID and that every block under a root is in the file.
    QHash<QByteArray, QList<QByteArray>> linksOf;  // every block of the file, by canonical CID
    while (true) {
        const auto length = readVarint(file, atEnd);
        if (!length) {
            if (atEnd)
                break;
            return failed(check, QStringLiteral("a section length is cut off"));
        }
        if (*length == 0 || *length > kMaxSection)
            return failed(check, QStringLiteral("section %1 has an impossible length").arg(check.blocks + 1));
        const QByteArray section = file.read(qint64(*length));
        if (quint64(section.size()) != *length)
            return failed(check, QStringLiteral("section %1 is cut off").arg(check.blocks + 1));
        qsizetype pos = 0;
        const auto cid = parseCid(section, pos);
        if (!cid)
            return failed(check, QStringLiteral("section %1 does not start with a CID").arg(check.blocks + 1));
        const QByteArray data = section.mid(pos);
        const QString name = cidV1Text(canonicalCid(cid->cid));
        if (cid->hashCode == kHashSha256) {
            if (cid->digest.size() != 32 || Sha256::hash(data) != cid->digest)
                return failed(check, QStringLiteral("block %1 does not hash to its CID").arg(name));
        } else if (cid->hashCode == kHashIdentity) {
            if (cid->digest != data)
                return failed(check, QStringLiteral("block %1 does not match its identity CID").arg(name));
        } else {
            return failed(check, QStringLiteral("block %1 uses a hash this check does not know (0x%2)")
                                     .arg(name, QString::number(cid->hashCode, 16)));
        }
        QList<QByteArray> links;
        if (cid->codec == kCodecDagPb) {
            const auto found = dagPbLinks(data);
            if (!found)
                return failed(check, QStringLiteral("block %1 is not a dag-pb node").arg(name));
            for (const auto &link : *found)
                links.append(canonicalCid(link));
        }
        linksOf.insert(canonicalCid(cid->cid), links);
        ++check.blocks;
    }
    // The DAG under the roots, walked from them: every block reached must be in the file. An
    // identity CID carries its block in itself.
    QSet<QByteArray> seen;
    QList<QByteArray> toVisit;
    for (const auto &root : std::as_const(check.roots))
        toVisit.append(canonicalCid(root));
    while (!toVisit.isEmpty()) {
        const QByteArray cid = toVisit.takeLast();
        if (seen.contains(cid))
            continue;
        seen.insert(cid);
        const auto block = linksOf.constFind(cid);
        if (block == linksOf.constEnd()) {
            qsizetype pos = 0;
            const auto parsed = parseCid(cid, pos);
            if (parsed && parsed->hashCode == kHashIdentity)
                continue;
            return failed(check, QStringLiteral("block %1 is missing").arg(cidV1Text(cid)));
        }
        toVisit.append(*block);
    }
    check.ok = true;
    return check;
}

int verifyCarFile(const QString &path, QTextStream &out)
{
    const QFileInfo info(path);
    QString name = info.fileName();
    if (name.endsWith(QStringLiteral(".car"), Qt::CaseInsensitive))
        name.chop(4);
    const auto expected = decodeCid(name);
    if (!expected || expected->isEmpty()) {
        out << "invalid: " << path << ": the file name is not {cid}.car" << Qt::endl;
        return 1;
    }
    const CarCheck check = checkCarFile(path, *expected);
    if (!check.ok) {
        out << "invalid: " << path << ": " << check.error << Qt::endl;
        return 1;
    }
    out << "ok: " << path << ": root " << cidV1Text(canonicalCid(*expected)) << ", " << check.blocks
        << " blocks, every hash matches" << Qt::endl;
    return 0;
}

}  // namespace kolvex
