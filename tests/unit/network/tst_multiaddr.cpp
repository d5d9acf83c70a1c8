// Peer addresses as the collector types them: what is accepted, and the reason for what is not;
// the loopback test the daemon supervisor's refusal relies on; the Peering.Peers rewrite.
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "network/multiaddr.h"
#include "network/peering_config.h"
#include "util/plural_forms.h"

using namespace kolvex;

namespace {

// An ed25519 key inlined (identity multihash), a sha2-256 one, and the CIDv1 libp2p-key forms.
const QString kEd = QStringLiteral("12D3KooW9tJMax94Lrqw7Y5Qw36viGQAS2gTEPQ5Wg1vTk7xPfQs");
const QString kQm = QStringLiteral("QmZDYxB13jpJw8oGxcHkYs7RsVUeV11pesM1gWBtEJdWJX");
const QString kBase36 = QStringLiteral("k51qzi5uqu5dg7hrs1jyr49oygapxsw71v7pv43rk8lemejo9h2m3hkzvww8io");
const QString kBase32 = QStringLiteral("bafzbeifbt35qihvsrwsthmxisexa4gpa4eqqh5zjth2mkcox6llcvzzatq");

}  // namespace

// Qt Test pairs a slot with the slot of the same name plus _data: the data slot fills a table, and
// the test then runs once per row, fetching the columns by the names given to addColumn. A QFETCH
// name or type must therefore match its column exactly.
class TestMultiaddr : public QObject {
    Q_OBJECT

private slots:
    void peerIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ed25519, base58") << kEd << true;
        QTest::newRow("sha2-256, base58") << kQm << true;
        QTest::newRow("libp2p-key, base36") << kBase36 << true;
        QTest::newRow("libp2p-key, base32") << kBase32 << true;
        // kQm has 46 characters, so this one has 45. The bad texts in this table are mostly good
        // constants with one change, so that a single rule decides each row.
        QTest::newRow("one character short") << kQm.chopped(1) << false;
        QTest::newRow("one character long") << kEd + u'x' << false;
        // Swaps the J at index 10 for a 0 and keeps the length, so only the alphabet can be at
        // fault. The copy is needed because replace() works in place and kEd is const.
        QTest::newRow("0 is not base58") << QString(kEd).replace(10, 1, u'0') << false;
        // Differs from kBase32 in the fourth character alone, y instead of z. That is the part
        // naming the codec, so a check that looked only at length and alphabet would let it
        // through.
        QTest::newRow("dag-pb CID, not a key")
            << QStringLiteral("bafybeifbt35qihvsrwsthmxisexa4gpa4eqqh5zjth2mkcox6llcvzzatq") << false;
        // 2 + 44 characters give the 46 of a real Qm ID, and 1 is a base58 digit. Prefix, length
        // and alphabet are all fine here, and only a look at the decoded bytes can refuse it.
        QTest::newRow("Qm shape, wrong length byte") << QStringLiteral("Qm") + QString(44, u'1')
                                                                         << false;
        QTest::newRow("empty") << QString() << false;
    }

    void peerIds()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isPeerId(text), valid);
    }

    // The transport column is the text with its last two parts, /p2p/ and the peer ID, taken off.
    // Nothing else in it is rewritten.
    void accepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("peerId");
        QTest::newRow("ip4 tcp") << "/ip4/192.0.2.7/tcp/4001/p2p/" + kEd << "/ip4/192.0.2.7/tcp/4001" << kEd;
        QTest::newRow("ip6 quic-v1") << "/ip6/2001:db8::7/udp/4001/quic-v1/p2p/" + kQm << "/ip6/2001:db8::7/udp/4001/quic-v1"
                                     << kQm;
        QTest::newRow("dns4 webtransport") << "/dns4/node.example.org/udp/443/quic-v1/webtransport/p2p/" + kBase36
                                           << "/dns4/node.example.org/udp/443/quic-v1/webtransport" << kBase36;
        QTest::newRow("dns wss") << "/dns/example.org/tcp/443/wss/p2p/" + kBase32 << "/dns/example.org/tcp/443/wss"
                                 << kBase32;
        // The two-part spelling /tls/ws is accepted beside /wss, and each stays in the transport
        // as typed; neither is turned into the other.
        QTest::newRow("dns6 tls ws") << "/dns6/example.org/tcp/443/tls/ws/p2p/" + kEd
                                     << "/dns6/example.org/tcp/443/tls/ws" << kEd;
        // The one host kind here that needs no port or transport after it. With /ip4 the same
        // shape is refused, as the row "host without a port" shows.
        QTest::newRow("dnsaddr") << "/dnsaddr/example.org/p2p/" + kEd << "/dnsaddr/example.org" << kEd;
        QTest::newRow("old quic") << "/ip4/10.0.0.1/udp/4001/quic/p2p/" + kEd << "/ip4/10.0.0.1/udp/4001/quic" << kEd;
        // Port 1 is the lowest one allowed. The old name is only understood, not replaced: the
        // test below expects the address to keep /ipfs/.
        QTest::newRow("ipfs, the old name of p2p") << "/ip4/127.0.0.1/tcp/1/ipfs/" + kEd << "/ip4/127.0.0.1/tcp/1"
                                                   << kEd;
        // Blanks and line ends are dropped at both ends only; a space further in is refused. 65535
        // is the highest port allowed.
        QTest::newRow("pasted with spaces around") << "  /ip4/127.0.0.1/tcp/65535/p2p/" + kEd + "\n"
                                                   << "/ip4/127.0.0.1/tcp/65535" << kEd;
    }

    void accepted()
    {
        QFETCH(QString, text);
        QFETCH(QString, transport);
        QFETCH(QString, peerId);
        const auto check = checkPeerAddress(text);
        // Ends the test here when there is no peer, so the lines below never read an empty result,
        // and prints the problem as the reason.
        QVERIFY2(check.peer, qPrintable(check.problem));
        // A result carries a peer or a problem, not both: here the problem must be empty, and in
        // refused() the peer must be.
        QCOMPARE(check.problem, QString());
        QCOMPARE(check.peer->address, text.trimmed());
        QCOMPARE(check.peer->transport, transport);
        QCOMPARE(check.peer->peerId, peerId);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        // A valid ending shared by most rows, so that what stands before it is the only thing
        // wrong with the address.
        const QString p2p = "/p2p/" + kEd;
        // The text is trimmed before it is tested for being empty, so blanks alone get the same
        // prompt as no text.
        QTest::newRow("empty") << "   " << "Enter the peer's address.";
        QTest::newRow("no leading slash") << "ip4/1.2.3.4/tcp/1" + p2p
                                          << "A peer address starts with “/”, for example "
                                             "/ip4/192.0.2.7/tcp/4001/p2p/12D3KooW…";
        // The port here would read as "1 " with a blank behind it. The row expects the message
        // about spaces, so that test has to come before the parts are looked at.
        QTest::newRow("space inside") << "/ip4/1.2.3.4/tcp/1 /p2p/" + kEd << "The address must not contain spaces.";
        QTest::newRow("no peer ID") << "/ip4/1.2.3.4/tcp/4001" << "The address must end with /p2p/ and the peer ID.";
        // A bare /p2p gets the message about the ending, not the "needs a value after it" that a
        // bare host such as /dns4 gets.
        QTest::newRow("p2p without a value") << "/ip4/1.2.3.4/tcp/4001/p2p"
                                             << "The address must end with /p2p/ and the peer ID.";
        QTest::newRow("port too high") << "/ip4/1.2.3.4/tcp/99999" + p2p
                                       << "“/tcp/99999”: the port must be between 1 and 65535.";
        QTest::newRow("port zero") << "/ip4/1.2.3.4/udp/0/quic-v1" + p2p
                                   << "“/udp/0”: the port must be between 1 and 65535.";
        // A port that is no number shares the message for one out of range, so there is a single
        // text for 0, 99999 and http.
        QTest::newRow("port not a number") << "/ip4/1.2.3.4/tcp/http" + p2p
                                           << "“/tcp/http”: the port must be between 1 and 65535.";
        QTest::newRow("octet above 255") << "/ip4/1.2.3.256/tcp/1" + p2p << "“/ip4/1.2.3.256”: not an IPv4 address.";
        // Four octets are required; short forms that some address parsers accept are refused.
        QTest::newRow("three octets") << "/ip4/1.2.3/tcp/1" + p2p << "“/ip4/1.2.3”: not an IPv4 address.";
        QTest::newRow("v4 under ip6") << "/ip6/1.2.3.4/tcp/1" + p2p << "“/ip6/1.2.3.4”: not an IPv6 address.";
        QTest::newRow("bad host name") << "/dns4/exa_mple.org/tcp/1" + p2p << "“/dns4/exa_mple.org”: not a host name.";
        // Only the name is quoted, since an unknown protocol gives no way to tell whether the next
        // part is its value. A known protocol with a bad value is quoted together with that value.
        QTest::newRow("unknown protocol") << "/ip4/1.2.3.4/sctp/1" + p2p << "“/sctp”: unknown protocol.";
        // /tcp is known and its port is good, but no host has come before it, so the order is what
        // gets reported.
        QTest::newRow("transport first") << "/tcp/4001" + p2p
                                         << "The address must start with the peer's host: /ip4, /ip6, /dns, /dns4, "
                                            "/dns6 or /dnsaddr.";
        QTest::newRow("peer ID alone") << p2p
                                       << "The address must start with the peer's host: /ip4, /ip6, /dns, /dns4, "
                                          "/dns6 or /dnsaddr.";
        QTest::newRow("host without a port") << "/ip4/1.2.3.4" + p2p
                                             << "The address needs a transport before /p2p/: /tcp/<port> or "
                                                "/udp/<port>/quic-v1.";
        QTest::newRow("udp without quic") << "/ip4/1.2.3.4/udp/4001" + p2p
                                          << "The address needs a transport before /p2p/: /tcp/<port> or "
                                             "/udp/<port>/quic-v1.";
        // A known protocol in the wrong position has its own message, apart from the unknown one.
        // /quic-v1 may follow /udp but not /tcp.
        QTest::newRow("quic over tcp") << "/ip4/1.2.3.4/tcp/1/quic-v1" + p2p
                                       << "“/quic-v1” cannot come at this place in the address.";
        QTest::newRow("two hosts") << "/ip4/1.2.3.4/ip4/1.2.3.4/tcp/1" + p2p
                                   << "“/ip4” cannot come at this place in the address.";
        // The peer ID is missing too. The first fault from the left is the one expected here.
        QTest::newRow("host without a value") << "/dns4" << "“/dns4” needs a value after it.";
        QTest::newRow("double slash") << "/ip4//1.2.3.4/tcp/1" + p2p
                                      << "“/ip4” needs a value after it.";
        // A closing slash leaves one more, empty part after the peer ID, and that already counts
        // as something following it.
        QTest::newRow("trailing slash") << "/ip4/1.2.3.4/tcp/1" + p2p + "/"
                                        << "Nothing may follow the peer ID.";
        QTest::newRow("something after the peer ID") << "/ip4/1.2.3.4/tcp/1" + p2p + "/tcp/2"
                                                     << "Nothing may follow the peer ID.";
        QTest::newRow("not a peer ID") << "/ip4/1.2.3.4/tcp/1/p2p/QmNotAPeer"
                                       << "“QmNotAPeer” is not a peer ID.";
        // The text has no space and no slash, so it reaches the peer ID test as one part and is
        // quoted back unchanged.
        QTest::newRow("shell text is just a bad peer ID") << "/ip4/1.2.3.4/tcp/1/p2p/$(rm${IFS}-rf)"
                                                          << "“$(rm${IFS}-rf)” is not a peer ID.";
        // The dots are read as a protocol name and are not resolved as a path. This fault is
        // reported ahead of the missing /p2p/ ending.
        QTest::newRow("a path is no protocol") << "/../../etc/passwd" << "“/..”: unknown protocol.";
    }

    void refused()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        const auto check = checkPeerAddress(text);
        QVERIFY(!check.peer);
        // Compares the whole message, so a change of wording in checkPeerAddress has to be made in
        // the table as well.
        QCOMPARE(check.problem, problem);
    }

    void loopback_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << "/ip4/127.0.0.1/tcp/5001" << true;
        QTest::newRow("127.8.9.10") << "/ip4/127.8.9.10/tcp/5001" << true;
        QTest::newRow("::1") << "/ip6/::1/tcp/5001" << true;
        // A socket file has no host part at all and still counts as local.
        QTest::newRow("a socket file") << "/unix/run/ipfs.sock" << true;
        // The unspecified address means every interface when listened on, so it must not pass as
        // loopback. The same goes for :: and for the v4-mapped form further down.
        QTest::newRow("0.0.0.0") << "/ip4/0.0.0.0/tcp/5001" << false;
        QTest::newRow("::") << "/ip6/::/tcp/5001" << false;
        QTest::newRow("LAN") << "/ip4/192.168.1.20/tcp/5001" << false;
        QTest::newRow("128.0.0.1") << "/ip4/128.0.0.1/tcp/5001" << false;
        // Only a literal address can be judged from the text. What a name stands for depends on
        // the resolver, so even localhost is answered with false.
        QTest::newRow("localhost by name") << "/dns4/localhost/tcp/5001" << false;
        QTest::newRow("a name") << "/dns4/example.com/tcp/5001" << false;
        QTest::newRow("v4-mapped ::ffff:0.0.0.0") << "/ip6/::ffff:0.0.0.0/tcp/5001" << false;
        // Text that is no multiaddr gives false; there is no separate error result for a caller to
        // handle.
        QTest::newRow("garbage") << "127.0.0.1:5001" << false;
    }

    void loopback()
    {
        QFETCH(QString, address);
        QFETCH(bool, loopback);
        QCOMPARE(isLoopbackMultiaddr(address), loopback);
    }

    void peeringAddsAndRemoves()
    {
        // Both addresses carry the same peer ID and differ only in transport, which is what makes
        // the merge below possible.
        const auto ours = checkPeerAddress("/ip4/127.0.0.1/tcp/4001/p2p/" + kEd);
        const auto second = checkPeerAddress("/ip6/::1/tcp/4001/p2p/" + kEd);
        QVERIFY(ours.peer && second.peer);
        // An entry the collector wrote by hand stays as it is, unknown keys included.
        const QJsonArray theirs = QJsonDocument::fromJson(
                                      R"([{"ID": "QmZDYxB13jpJw8oGxcHkYs7RsVUeV11pesM1gWBtEJdWJX", "Addrs": [], "X": 1}])")
                                      .array();

        // Null stands for a setting that has no value yet; the result is then a new array with one
        // entry.
        QJsonArray peers = peeringWith(QJsonValue::Null, *ours.peer);
        // The entry keeps the transport in Addrs and the peer ID in ID, without /p2p/ in the
        // address. QJsonObject sorts its keys, which is why Addrs comes first in the text.
        QCOMPARE(QJsonDocument(peers).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"Addrs":["/ip4/127.0.0.1/tcp/4001"],"ID":")" + kEd.toLatin1() + R"("}])"));
        // The same peer again merges into its entry; the same address is not repeated.
        peers = peeringWith(peeringWith(peers, *second.peer), *second.peer);
        QCOMPARE(peers.size(), 1);
        // The older address stays in front and the new one goes behind it. The inner call added
        // it, and the outer one found it there.
        QCOMPARE(peers[0].toObject()["Addrs"].toArray(),
                 (QJsonArray{"/ip4/127.0.0.1/tcp/4001", "/ip6/::1/tcp/4001"}));

        QJsonArray both = peeringWith(theirs, *ours.peer);
        QCOMPARE(both.size(), 2);
        // The other peer's entry must come through unchanged, with its empty Addrs and the key X.
        QCOMPARE(both[0], theirs[0]);
        // Adding and then removing a peer gives back the array from before.
        QCOMPARE(peeringWithout(both, kEd), theirs);
        // Removal goes by peer ID alone, so it takes out the handwritten entry too when its ID is
        // asked for.
        QCOMPARE(peeringWithout(both, kQm).size(), 1);
        QCOMPARE(peeringWithout(QJsonValue::Null, kEd), QJsonArray());
    }
};

QTEST_GUILESS_MAIN(TestMultiaddr)
#include "tst_multiaddr.moc"
