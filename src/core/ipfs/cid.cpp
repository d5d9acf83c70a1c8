#include "ipfs/cid.h"

#include <array>
#include <cctype>

namespace kolvex {
namespace {

constexpr char kBase58Alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr char kBase36Alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// A big-endian number written in the digits of alphabet; each leading zero digit is a zero byte.
std::optional<QByteArray> decodeBaseN(QStringView text, const char *alphabet, int base)
{
    std::array<int, 128> value{};
    value.fill(-1);
    for (int i = 0; i < base; ++i)
        value[size_t(alphabet[i])] = i;
    QByteArray bytes;  // big-endian, grown as digits arrive
    int leadingZeros = 0;
    bool leading = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 128 || value[u] < 0)
            return std::nullopt;
        if (leading && value[u] == 0) {
            ++leadingZeros;
            continue;
        }
        leading = false;
        int carry = value[u];
        for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
            carry += base * quint8(bytes[i]);
            bytes[i] = char(carry & 0xff);
            carry >>= 8;
        }
        while (carry > 0) {
            bytes.prepend(char(carry & 0xff));
            carry >>= 8;
        }
    }
    return QByteArray(leadingZeros, '\0') + bytes;
}

// RFC 4648 base32 without padding; lower or upper case as the multibase prefix says.
std::optional<QByteArray> decodeBase32(QStringView text, bool upper)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int v;
        if (u >= (upper ? 'A' : 'a') && u <= (upper ? 'Z' : 'z'))
            v = u - (upper ? 'A' : 'a');
        else if (u >= '2' && u <= '7')
            v = u - '2' + 26;
        else
            return std::nullopt;
        buffer = (buffer << 5) | quint32(v);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xff));
        }
    }
    // Leftover bits must be zero padding of the last character.
    if (bits >= 5 || (buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> decodeBase16(QStringView text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    const QByteArray latin = text.toLatin1();
    for (char c : latin) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(latin);
}

std::optional<QByteArray> decodeBase64Url(QStringView text)
{
    const auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// An unsigned varint at pos; advances pos.
std::optional<quint64> readVarint(const QByteArray &bytes, qsizetype &pos)
{
    quint64 value = 0;
    for (int shift = 0; shift < 63 && pos < bytes.size(); shift += 7) {
        const quint8 byte = quint8(bytes[pos++]);
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

// A multihash from pos to the end: code, length, and exactly that many digest bytes.
bool isMultihash(const QByteArray &bytes, qsizetype pos)
{
    const auto code = readVarint(bytes, pos);
    const auto length = readVarint(bytes, pos);
    return code && length && *length > 0 && quint64(bytes.size() - pos) == *length;
}

}  // namespace

std::optional<QByteArray> decodeBase58(QStringView text)
{
    return decodeBaseN(text, kBase58Alphabet, 58);
}

std::optional<QByteArray> decodeCid(const QString &text)
{
    if (text.size() == 46 && text.startsWith(u"Qm")) {
        auto bytes = decodeBase58(text);
        if (bytes && bytes->size() == 34 && quint8(bytes->at(0)) == 0x12 && quint8(bytes->at(1)) == 0x20)
            return bytes;
        return std::nullopt;
    }
    if (text.size() < 2)
        return std::nullopt;
    const QStringView rest = QStringView(text).mid(1);
    std::optional<QByteArray> bytes;
    switch (text.front().unicode()) {
    case 'b': bytes = decodeBase32(rest, false); break;
    case 'B': bytes = decodeBase32(rest, true); break;
    case 'z': bytes = decodeBase58(rest); break;
    case 'k': bytes = decodeBaseN(rest, kBase36Alphabet, 36); break;
    case 'f':
    case 'F': bytes = decodeBase16(rest); break;
    case 'u': bytes = decodeBase64Url(rest); break;
    default: return std::nullopt;
    }
    if (!bytes)
        return std::nullopt;
    qsizetype pos = 0;
    const auto version = readVarint(*bytes, pos);
    const auto codec = readVarint(*bytes, pos);
    if (!version || *version != 1 || !codec || !isMultihash(*bytes, pos))
        return std::nullopt;
    return bytes;
}

bool sameCid(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const auto left = decodeCid(a);
    const auto right = decodeCid(b);
    return left && right && *left == *right;
}

QByteArray cidKey(const QString &text)
{
    if (auto bytes = decodeCid(text))
        return *bytes;
    return text.toUtf8().prepend('\0');  // never equal to a decoded form
}

}  // namespace kolvex
