#include "network/multiaddr.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

#include "ipfs/cid.h"

namespace kolvex {
namespace {

PeerAddressCheck problem(const QString &text)
{
    return PeerAddressCheck{std::nullopt, text};
}

// Four decimal octets, no leading zeros beyond a single 0 (as go-multiaddr's parser writes them).
bool isIPv4(const QString &text)
{
    static const QRegularExpression octets(QStringLiteral("^(0|[1-9][0-9]{0,2})(\\.(0|[1-9][0-9]{0,2})){3}$"));
    if (!octets.match(text).hasMatch())
        return false;
    for (const QString &octet : text.split(u'.'))
        if (octet.toInt() > 255)
            return false;
    return true;
}

bool isIPv6(const QString &text)
{
    QHostAddress address;
    return text.contains(u':') && !text.contains(u'%') && address.setAddress(text) &&
           address.protocol() == QAbstractSocket::IPv6Protocol;
}

// A DNS name: labels of letters, digits and hyphens, 1–63 characters each, 253 in all.
bool isHostName(const QString &text)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (text.isEmpty() || text.size() > 253)
        return false;
    QString name = text;
    if (name.endsWith(u'.'))
        name.chop(1);
    for (const QString &part : name.split(u'.'))
        if (!label.match(part).hasMatch())
            return false;
    return true;
}

std::optional<int> portOf(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// A multihash a peer ID may be: sha2-256 of 32 bytes, or an inlined key (identity, up to 42 bytes).
bool isPeerMultihash(const QByteArray &bytes)
{
    if (bytes.size() < 3)
        return false;
    const int code = quint8(bytes[0]);
    const int length = quint8(bytes[1]);
    if (bytes.size() != 2 + length)
        return false;
    return (code == 0x12 && length == 32) || (code == 0x00 && length >= 1 && length <= 42);
}

// What may come after each protocol: the grammar of the addresses a peer is dialled on.
enum class Slot { Start, Host, DnsAddr, Tcp, Udp, Quic, QuicV1, Secure, Done };

}  // namespace

bool isPeerId(const QString &text)
{
    if (text.startsWith(u"Qm") || text.startsWith(u"1")) {
        if (text.size() < 40 || text.size() > 64)
            return false;
        const auto bytes = decodeBase58(text);
        return bytes && isPeerMultihash(*bytes);
    }
    if (!text.startsWith(u'b') && !text.startsWith(u'k'))
        return false;
    const auto bytes = decodeCid(text);
    // Version 1, codec libp2p-key (0x72, one varint byte), then the multihash.
    return bytes && bytes->size() > 2 && quint8(bytes->at(0)) == 0x01 && quint8(bytes->at(1)) == 0x72 &&
           isPeerMultihash(bytes->mid(2));
}

PeerAddressCheck checkPeerAddress(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return problem(QCoreApplication::translate("PeerAddress", "Enter the peer's address."));
    static const QRegularExpression space(QStringLiteral("\\s"));
    if (text.contains(space))
        return problem(QCoreApplication::translate("PeerAddress", "The address must not contain spaces."));
    if (!text.startsWith(u'/'))
        return problem(QCoreApplication::translate("PeerAddress", "A peer address starts with “/”, for example /ip4/192.0.2.7/tcp/4001/p2p/12D3KooW…"));

    const QStringList parts = text.mid(1).split(u'/');
    Slot slot = Slot::Start;
    qsizetype i = 0;
    QString peerId;
    qsizetype transportEnd = 0;  // characters of text before "/p2p/"
    qsizetype offset = 0;        // position of parts[i]'s leading slash in text
    while (i < parts.size()) {
        const QString protocol = parts[i];
        if (protocol.isEmpty())
            return problem(QCoreApplication::translate("PeerAddress", "The address has an empty part (“//” or a “/” at the end)."));
        const bool hasValue = i + 1 < parts.size() && !parts[i + 1].isEmpty();
        const QString value = hasValue ? parts[i + 1] : QString();
        auto needsValue = [&] {
            return problem(QCoreApplication::translate("PeerAddress", "“/%1” needs a value after it.").arg(protocol));
        };
        auto outOfPlace = [&] {
            return problem(QCoreApplication::translate("PeerAddress", "“/%1” cannot come at this place in the address.")
                               .arg(protocol));
        };
        qsizetype consumed = 1;
        if (protocol == u"ip4" || protocol == u"ip6" || protocol == u"dns" || protocol == u"dns4" ||
            protocol == u"dns6" || protocol == u"dnsaddr") {
            if (slot != Slot::Start)
                return outOfPlace();
            if (!hasValue)
                return needsValue();
            if (protocol == u"ip4" && !isIPv4(value))
                return problem(QCoreApplication::translate("PeerAddress", "“/ip4/%1”: not an IPv4 address.").arg(value));
            if (protocol == u"ip6" && !isIPv6(value))
                return problem(QCoreApplication::translate("PeerAddress", "“/ip6/%1”: not an IPv6 address.").arg(value));
            if (protocol.startsWith(u"dns") && !isHostName(value))
                return problem(QCoreApplication::translate("PeerAddress", "“/%1/%2”: not a host name.").arg(protocol, value));
            slot = protocol == u"dnsaddr" ? Slot::DnsAddr : Slot::Host;
            consumed = 2;
        } else if (protocol == u"tcp" || protocol == u"udp") {
            if (slot != Slot::Host)
                return slot == Slot::Start ? problem(QCoreApplication::translate("PeerAddress", "The address must start with the peer's host: /ip4, /ip6, "
                                                        "/dns, /dns4, /dns6 or /dnsaddr."))
                                           : outOfPlace();
            if (!hasValue)
                return needsValue();
            if (!portOf(value))
                return problem(QCoreApplication::translate("PeerAddress", "“/%1/%2”: the port must be between 1 and 65535.").arg(protocol, value));
            slot = protocol == u"tcp" ? Slot::Tcp : Slot::Udp;
            consumed = 2;
        } else if (protocol == u"quic" || protocol == u"quic-v1") {
            if (slot != Slot::Udp)
                return outOfPlace();
            slot = protocol == u"quic" ? Slot::Quic : Slot::QuicV1;
        } else if (protocol == u"webtransport") {
            if (slot != Slot::QuicV1)
                return outOfPlace();
            slot = Slot::Secure;
        } else if (protocol == u"tls") {
            if (slot != Slot::Tcp)
                return outOfPlace();
            slot = Slot::Secure;
        } else if (protocol == u"ws" || protocol == u"wss") {
            if (slot != Slot::Tcp && !(protocol == u"ws" && slot == Slot::Secure))
                return outOfPlace();
            slot = Slot::Done;
        } else if (protocol == u"p2p" || protocol == u"ipfs") {
            if (slot == Slot::Start)
                return problem(QCoreApplication::translate("PeerAddress", "The address must start with the peer's host: /ip4, /ip6, /dns, /dns4, /dns6 or "
                                  "/dnsaddr."));
            if (slot == Slot::Host || slot == Slot::Udp)
                return problem(QCoreApplication::translate("PeerAddress", "The address needs a transport before /p2p/: /tcp/<port> or /udp/<port>/quic-v1."));
            if (!hasValue)
                return problem(QCoreApplication::translate("PeerAddress", "The address must end with /p2p/ and the peer ID."));
            if (!isPeerId(value))
                return problem(QCoreApplication::translate("PeerAddress", "“%1” is not a peer ID.").arg(value));
            if (i + 2 < parts.size())
                return problem(QCoreApplication::translate("PeerAddress", "Nothing may follow the peer ID."));
            peerId = value;
            transportEnd = offset;
            consumed = 2;
        } else {
            return problem(QCoreApplication::translate("PeerAddress", "“/%1”: unknown protocol.").arg(protocol));
        }
        for (qsizetype k = 0; k < consumed && i + k < parts.size(); ++k)
            offset += 1 + parts[i + k].size();
        i += consumed;
    }
    if (peerId.isEmpty())
        return problem(QCoreApplication::translate("PeerAddress", "The address must end with /p2p/ and the peer ID."));
    return PeerAddressCheck{PeerAddress{text, text.left(transportEnd), peerId}, QString()};
}

bool isLoopbackMultiaddr(const QString &multiaddr)
{
    const QStringList parts = multiaddr.split(u'/');
    // "", protocol, value, …
    if (parts.size() < 3 || !parts[0].isEmpty())
        return false;
    if (parts[1] == u"ip4" && isIPv4(parts[2]))
        return QHostAddress(parts[2]).isLoopback();
    if (parts[1] == u"ip6" && isIPv6(parts[2]))
        return QHostAddress(parts[2]).isLoopback();
    // A socket file is reached from this computer only.
    return parts[1] == u"unix";
}

}  // namespace kolvex
