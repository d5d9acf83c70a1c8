// The Kubo test peer's CIDs against those an independent IPFS implementation computed.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "test_support.h"
#include "unixfs_cid.h"

using namespace kolvex::fakekubo;
using kolvex::test::vectorBytes;

class TestUnixfsCid : public QObject {
    Q_OBJECT

private slots:
    void matchesVectors_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("cid");
        QFile file(qEnvironmentVariable("KOLVEX_CID_VECTORS"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const auto vectors = QJsonDocument::fromJson(file.readAll()).object().value("vectors").toArray();
        QVERIFY(vectors.size() >= 6);
        for (const auto &v : vectors) {
            const auto o = v.toObject();
            const auto length = qsizetype(o.value("length").toInteger());
            QTest::addRow("%lld bytes", qlonglong(length)) << length << o.value("cid").toString();
        }
    }

    void matchesVectors()
    {
        QFETCH(qsizetype, length);
        QFETCH(QString, cid);
        const auto content = vectorBytes(length);
        const auto result = importFile(content);
        QCOMPARE(cidToString(result.root), cid);

        // The blocks reassemble the content by following the links from the root.
        QHash<QByteArray, QByteArray> store;
        for (const auto &b : result.blocks) {
            QCOMPARE(makeCid(cidCodec(b.cid), b.data), b.cid);
            store.insert(b.cid, b.data);
        }
        std::function<QByteArray(const QByteArray &)> read = [&](const QByteArray &c) -> QByteArray {
            if (cidCodec(c) == kCodecRaw)
                return store.value(c);
            QByteArray out;
            const auto links = dagPbLinks(store.value(c)).value();
            for (const auto &link : links)
                out += read(link);
            return out;
        };
        QCOMPARE(read(result.root), content);
        QCOMPARE(cidFromString(cid).value(), result.root);
    }

    void treeShape()
    {
        // 175 chunks need a second level: a root over one full node and one node with the last leaf.
        const auto result = importFile(QByteArray(qsizetype(kChunkSize) * 175, 'x'));
        const auto &root = result.blocks.last();
        QCOMPARE(root.cid, result.root);
        const auto rootLinks = dagPbLinks(root.data).value();
        QCOMPARE(rootLinks.size(), 2);
        QHash<QByteArray, QByteArray> store;
        for (const auto &b : result.blocks)
            store.insert(b.cid, b.data);
        QCOMPARE(dagPbLinks(store.value(rootLinks[0])).value().size(), kMaxLinks);
        QCOMPARE(dagPbLinks(store.value(rootLinks[1])).value().size(), 1);
        QVERIFY(result.size > quint64(kChunkSize) * 175);
    }

    void readsBase58btc()
    {
        // The same CID of "abc" as js-ipfs 0.66 writes it (base58btc) and as Kubo does (base32).
        const auto cid = cidFromString("zb2rhjCBERUodVMcKTiFjjbWP12nfh2nNKKcpDNHeQPReWC2G");
        QVERIFY(cid);
        QCOMPARE(*cid, importFile("abc").root);
        QCOMPARE(cidToString(*cid), QString("bafkreif2pall7dybz7vecqka3zo24irdwabwdi4wc55jznaq75q7eaavvu"));
    }

    void rejectsOtherCidForms()
    {
        QVERIFY(!cidFromString("QmbFMke1KXqnYyBBWxB74N4c5SBnJMVAiMNRcGu6x1AwQH"));
        QVERIFY(!cidFromString("bafkrei!!"));
        QVERIFY(!cidFromString("b"));
        QVERIFY(!cidFromString("zb2rhjCBERUodVMcKTiFjjbWP12nfh2nNKKcpDNHeQPReWC2l"));  // 'l' is not base58
        QVERIFY(!cidFromString("z"));
    }
};

QTEST_GUILESS_MAIN(TestUnixfsCid)
#include "tst_unixfs_cid.moc"
