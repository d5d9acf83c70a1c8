#include <QUrlQuery>
#include <QtTest>

#include "ipfs/cid.h"
#include "ipfs/node_api.h"

using namespace kolvex;

// Answers as the two node kinds the app meets give them: recorded from fake-kubo (Kubo's shapes)
// and from the js-ipfs daemon of tools/ipfs-node.
namespace {

const char *kJsPeer = "12D3KooWE35AbdNqhgj1EpmKptDBp8b38YS2FFM7fk3JpkrnsQA9";

}  // namespace

class TstNodeAnswers : public QObject {
    Q_OBJECT

private slots:
    void identity_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("peerId");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("js-ipfs")
            << QByteArray(R"({"ID":"12D3KooWE35AbdNqhgj1EpmKptDBp8b38YS2FFM7fk3JpkrnsQA9","PublicKey":"CAESID6w","Addresses":["/ip4/127.0.0.1/tcp/45125/p2p/12D3KooWE35AbdNqhgj1EpmKptDBp8b38YS2FFM7fk3JpkrnsQA9"],"AgentVersion":"js-ipfs/0.18.1","ProtocolVersion":"ipfs/0.1.0","Protocols":["/ipfs/bitswap/1.2.0"]})")
            << QString::fromLatin1(kJsPeer)
            << QStringList{QStringLiteral("/ip4/127.0.0.1/tcp/45125/p2p/") + QString::fromLatin1(kJsPeer)};
        // Kubo offline (or before its swarm is up) answers null for the addresses.
        QTest::newRow("kubo offline")
            << QByteArray(R"({"ID":"12D3KooWAbc","PublicKey":"CAE","Addresses":null,"AgentVersion":"kubo/0.29.0/","ProtocolVersion":"ipfs/0.1.0","Protocols":null})")
            << QStringLiteral("12D3KooWAbc") << QStringList{};
    }
    void identity()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, peerId);
        QFETCH(QStringList, addresses);
        const NodeIdentity identity = identityOfAnswer(body);
        QCOMPARE(identity.peerId, peerId);
        QCOMPARE(identity.addresses, addresses);
    }

    void badIdentity()
    {
        QVERIFY_THROWS_EXCEPTION(NodeAnswerError, identityOfAnswer(R"({"Message":"x","Code":0,"Type":"error"})"));
        QVERIFY_THROWS_EXCEPTION(NodeAnswerError, identityOfAnswer("<html>"));
    }

    void peers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");  // -1: the answer is refused
        QTest::newRow("js-ipfs, none") << QByteArray(R"({"Peers":[]})") << 0;
        QTest::newRow("kubo, none") << QByteArray(R"({"Peers":null})" "\n") << 0;
        QTest::newRow("kubo, one")
            << QByteArray(R"({"Peers":[{"Addr":"/ip4/127.0.0.1/tcp/4001","Peer":"12D3KooWAbc","Latency":"","Muxer":"","Direction":0,"Streams":null}]})")
            << 1;
        QTest::newRow("no list") << QByteArray("{}") << 0;
        QTest::newRow("not a list") << QByteArray(R"({"Peers":7})") << -1;
        QTest::newRow("not JSON") << QByteArray("404 page not found") << -1;
    }
    void peers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        if (count < 0) {
            QVERIFY_THROWS_EXCEPTION(NodeAnswerError, peersOfAnswer(body));
            return;
        }
        const QList<SwarmPeer> list = peersOfAnswer(body);
        QCOMPARE(list.size(), count);
        if (count == 1) {
            QCOMPARE(list.first().peerId, QStringLiteral("12D3KooWAbc"));
            QCOMPARE(list.first().address, QStringLiteral("/ip4/127.0.0.1/tcp/4001"));
        }
    }

    void repoStat_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sizeOnly");
        QTest::addColumn<qint64>("size");  // -1: refused
        QTest::addColumn<qint64>("objects");
        // js-ipfs writes every number as text.
        QTest::newRow("js-ipfs")
            << QByteArray(R"({"NumObjects":"3","RepoSize":"1612","RepoPath":"/r","Version":"12","StorageMax":"9007199254740991"})")
            << false << qint64(1612) << qint64(3);
        QTest::newRow("kubo") << QByteArray(R"({"RepoSize":7340032,"StorageMax":10000000000,"NumObjects":42,"RepoPath":"/r","Version":"fs-repo@15"})")
                              << false << qint64(7340032) << qint64(42);
        // size-only leaves the count at 0: not counted, not "none".
        QTest::newRow("kubo, size only") << QByteArray(R"({"RepoSize":1024,"StorageMax":9,"NumObjects":0,"RepoPath":"","Version":""})")
                                         << true << qint64(1024) << qint64(-1);
        QTest::newRow("no size") << QByteArray(R"({"NumObjects":3})") << false << qint64(-1) << qint64(0);
    }
    void repoStat()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, sizeOnly);
        QFETCH(qint64, size);
        QFETCH(qint64, objects);
        if (size < 0) {
            QVERIFY_THROWS_EXCEPTION(NodeAnswerError, repoStatOfAnswer(body, sizeOnly));
            return;
        }
        const RepoStat stat = repoStatOfAnswer(body, sizeOnly);
        QCOMPARE(stat.size, size);
        QCOMPARE(stat.objects, objects);
    }

    // The same bytes ("hello\n") added to both kinds: one CID in two multibases.
    void addAnswersNameOneCid()
    {
        const QString js = cidOfAddAnswer(R"({"Name":"h.txt","Hash":"zb2rhcc1wJn2GHDLT2YkmPq5b69cXc2xfRZZmyufbjFUfBkxr","Size":6})" "\n");
        const QString kubo = cidOfAddAnswer(R"({"Name":"h.txt","Hash":"bafkreicysg23kiwv34eg2d7qweipxwosdo2py4ldv42nbauguluen5v6am","Size":"6"})" "\n");
        QVERIFY(js != kubo);
        QVERIFY(sameCid(js, kubo));
    }

    void pinLists_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::newRow("js-ipfs, stream")
            << QByteArray(R"({"Type":"recursive","Cid":"zb2rhcc1wJn2GHDLT2YkmPq5b69cXc2xfRZZmyufbjFUfBkxr"})" "\n") << 1;
        QTest::newRow("js-ipfs, keys")
            << QByteArray(R"({"Keys":{"zb2rhcc1wJn2GHDLT2YkmPq5b69cXc2xfRZZmyufbjFUfBkxr":{"Type":"recursive"}}})") << 1;
        QTest::newRow("kubo, stream, two")
            << QByteArray(R"({"Cid":"bafkreicysg23kiwv34eg2d7qweipxwosdo2py4ldv42nbauguluen5v6am","Type":"recursive"})" "\n"
                          R"({"Cid":"bafkreifzjut3te2nhyekklss27nh3k72ysco7y32koao5eei66wof36n5e","Type":"recursive"})" "\n")
            << 2;
        QTest::newRow("kubo, none") << QByteArray("") << 0;
    }
    void pinLists()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        const QStringList cids = cidsOfPinList(body);
        QCOMPARE(cids.size(), count);
        for (const QString &cid : cids)
            QVERIFY2(decodeCid(cid), qPrintable(cid));
    }

    void failureDetails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");
        QTest::newRow("js-ipfs, not pinned")
            << 500 << QByteArray(R"({"Message":"Failed to remove pin: bafkrei is not pinned","Code":0,"Type":"error"})")
            << QStringLiteral("Failed to remove pin: bafkrei is not pinned") << 0;
        QTest::newRow("js-ipfs, unknown call") << 404 << QByteArray(R"({"Message":"Not Found","Code":3,"Type":"error"})")
                                               << QStringLiteral("Not Found") << 3;
        QTest::newRow("kubo, unknown call") << 404 << QByteArray("404 page not found\n") << QStringLiteral("404 page not found") << -1;
        QTest::newRow("a web page") << 502 << QByteArray("<html><body>Bad gateway</body></html>") << QString() << -1;
    }
    void failureDetails()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(int, code);
        net::Response response;
        response.outcome = net::Outcome::answered;
        response.status = status;
        response.body = body;
        const NodeError::Details details = detailsOfFailure(response);
        QCOMPARE(details.status, status);
        QCOMPARE(details.nodeMessage, message);
        QCOMPARE(details.nodeCode, code);
        QVERIFY(!NodeError(QStringLiteral("x"), details).refused());
    }

    // Whatever a value holds, it reaches the node as that one value of that one key.
    void endpointKeepsValuesWhole_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("cid") << QStringLiteral("bafkreicysg23kiwv34eg2d7qweipxwosdo2py4ldv42nbauguluen5v6am");
        QTest::newRow("a second parameter") << QStringLiteral("bafk&arg=QmOther");
        QTest::newRow("fragment and plus") << QStringLiteral("a+b #c");
        QTest::newRow("multiaddr") << QStringLiteral("/ip4/127.0.0.1/tcp/4001/p2p/12D3KooWAbc");
        QTest::newRow("percent") << QStringLiteral("100%25 = %");
    }
    void endpointKeepsValuesWhole()
    {
        QFETCH(QString, value);
        const NodeApi node(NodeApi::apiUrlOf(QStringLiteral("127.0.0.1"), 5999));
        const QUrl url = node.endpoint(QStringLiteral("pin/rm"), {{QStringLiteral("arg"), value}});
        QCOMPARE(url.path(), QStringLiteral("/api/v0/pin/rm"));
        QVERIFY(url.fragment().isEmpty());
        // Read back as a server reads the request line's query.
        const QUrlQuery query(url.query(QUrl::FullyEncoded));
        const auto items = query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().first, QStringLiteral("arg"));
        QCOMPARE(items.first().second, value);
    }

    void endpointKeepsAPathPrefix()
    {
        const NodeApi node(QUrl(QStringLiteral("http://127.0.0.1:5999/node/")));
        QCOMPARE(node.endpoint(QStringLiteral("version")).toString(), QStringLiteral("http://127.0.0.1:5999/node/api/v0/version"));
        QCOMPARE(node.address(), QStringLiteral("127.0.0.1:5999"));
    }
};

QTEST_GUILESS_MAIN(TstNodeAnswers)
#include "tst_node_answers.moc"
