#include "car_v1.h"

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

// A CBOR head: major type and argument in the shortest form dag-cbor requires.
void putCborHead(QByteArray &out, quint8 major, quint64 value)
{
    const char type = char(major << 5);
    if (value < 24) {
        out.append(char(type | char(value)));
    } else if (value < 0x100) {
        out.append(char(type | 24));
        out.append(char(value));
    } else if (value < 0x10000) {
        out.append(char(type | 25));
        out.append(char(value >> 8));
        out.append(char(value));
    } else {
        out.append(char(type | 26));
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char(value >> shift));
    }
}

void putCborText(QByteArray &out, const QByteArray &text)
{
    putCborHead(out, 3, quint64(text.size()));
    out += text;
}

}  // namespace

QByteArray carHeader(const QByteArray &rootCid)
{
    // dag-cbor orders map keys by length first: "roots" before "version".
    QByteArray cbor;
    putCborHead(cbor, 5, 2);
    putCborText(cbor, "roots");
    putCborHead(cbor, 4, 1);
    putCborHead(cbor, 6, 42);  // the CID tag; its bytes carry a leading 0x00 (identity multibase)
    putCborHead(cbor, 2, quint64(rootCid.size() + 1));
    cbor.append('\0');
    cbor += rootCid;
    putCborText(cbor, "version");
    putCborHead(cbor, 0, 1);
    QByteArray out;
    putVarint(out, quint64(cbor.size()));
    return out + cbor;
}

QByteArray carSection(const QByteArray &cid, const QByteArray &data)
{
    QByteArray out;
    putVarint(out, quint64(cid.size() + data.size()));
    return out + cid + data;
}

}  // namespace kolvex::fakekubo
