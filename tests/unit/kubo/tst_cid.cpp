// CIDs are compared by what they name: a node may answer in another multibase than the CDN's
// documents use.
#include <QtTest>

#include "ipfs/cid.h"
#include "pinning/pin_service.h"

using namespace kolvex;

namespace {

const QString kRawBase32 = QStringLiteral("bafkreihdwdcefgh4dqkjv67uzcmw7ojee6xedzdetojuzjevtenxquvyku");
const QString kDagPbBase32 = QStringLiteral("bafybeich6cqd6yabw3cku6edwmz4rvwe275nx2l6ootvc2bpbt5bdvarua");

}  // namespace

class TestCid : public QObject {
    Q_OBJECT

private slots:
    void sameCid_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("identical text") << kRawBase32 << kRawBase32 << true;
        QTest::newRow("base58btc as a node answers") << kRawBase32 << "zb2rhmy65F3REf8SZp7De11gxtECBGgUKaLdiDj7MCGCHxbDW" << true;
        QTest::newRow("upper-case base32") << kRawBase32 << kRawBase32.toUpper().replace(0, 1, u'B') << true;
        QTest::newRow("base16") << kRawBase32
                                << "f01551220e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" << true;
        QTest::newRow("base64url") << kRawBase32 << "uAVUSIOOwxEKY_BwUmvv0yJlvuSQnrkHkZJuTTKSVmRt4UrhV" << true;
        QTest::newRow("dag-pb in base58btc") << kDagPbBase32 << "zdj7WaGiqTz4Z4BW3UDHe3ndS85nGi8cu8uznqEnr23d1KevT" << true;
        QTest::newRow("CIDv0 is not the CIDv1 of the same multihash")
            << kDagPbBase32 << "QmTBUU2vD5aadLAHYu6Am4HXA4WguMin8URi83dNoZkkkX" << false;
        QTest::newRow("other content") << kRawBase32 << kDagPbBase32 << false;
        QTest::newRow("one digit changed") << kRawBase32 << "zb2rhmy65F3REf8SZp7De11gxtECBGgUKaLdiDj7MCGCHxbDX" << false;
        QTest::newRow("unreadable texts compare as text") << "bafkdoc" << "bafkdoc" << true;
        QTest::newRow("unreadable against readable") << "bafkdoc" << kRawBase32 << false;
    }

    void sameCid()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(kolvex::sameCid(a, b), same);
        QCOMPARE(kolvex::sameCid(b, a), same);
        QCOMPARE(cidKey(a) == cidKey(b), same);
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("no multibase") << "hello";
        QTest::newRow("base32 with a digit outside the alphabet") << "bafkreihdwdcefgh4dqkjv67uzcmw7ojee6xedzdetojuzjevtenxquvyk1";
        QTest::newRow("cut short") << kRawBase32.left(40);
        QTest::newRow("base58 with 0") << "zb2rhmy65F3REf8SZp7De11gxtECBGgUKaLdiDj7MCGCHxbD0";
        QTest::newRow("CIDv0 of the wrong length") << "QmTBUU2vD5aadLAHYu6Am4HXA4WguMin8URi83dNoZkkk";
        QTest::newRow("version 2") << "f02551220e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("digest longer than announced") << "f01551220e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b85500";
    }

    void unreadable()
    {
        QFETCH(QString, text);
        QVERIFY(!decodeCid(text));
    }

    void pinListShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("cids");
        QTest::newRow("streamed lines") << QByteArray(R"({"Cid":"bafyA","Name":"","Type":"recursive"})" "\n"
                                                     R"({"Cid":"bafyB","Name":"","Type":"recursive"})" "\n")
                                        << QStringList{"bafyA", "bafyB"};
        QTest::newRow("one Keys object") << QByteArray(R"({"Keys":{"bafyA":{"Type":"recursive"},"zb2B":{"Type":"recursive"}}})")
                                         << QStringList{"bafyA", "zb2B"};
        QTest::newRow("no pins, streamed") << QByteArray("") << QStringList{};
        QTest::newRow("no pins, Keys") << QByteArray(R"({"Keys":{}})") << QStringList{};
        QTest::newRow("no pins, empty object") << QByteArray("{}") << QStringList{};
    }

    void pinListShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, cids);
        QStringList got = cidsOfPinList(body);
        got.sort();
        QCOMPARE(got, cids);
    }

    void pinListOfAnotherShapeIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(std::exception, cidsOfPinList(R"({"Message":"no","Code":0,"Type":"error"})"));
        QVERIFY_THROWS_EXCEPTION(std::exception, cidsOfPinList("<html>"));
    }
};

QTEST_GUILESS_MAIN(TestCid)
#include "tst_cid.moc"
