#include <QtTest>

#include "archive/archive_manifest.h"
#include "archive/car_file.h"

using namespace kolvex;

namespace {

const QString kCid = QStringLiteral("bafkreifzjut3te2nhyekklss27nh3k72ysco7y32koao5eei66wof36n5e");

ManifestEntry entry(const QString &assetUrl, const QString &fandom = QStringLiteral("Rumble Pups"))
{
    ManifestEntry e;
    e.fandom = fandom;
    e.set = QStringLiteral("s1");
    e.item = QStringLiteral("i1");
    e.ownerKey = QStringLiteral("variant:v1");
    e.assetUrl = assetUrl;
    e.cid = kCid;
    e.carFile = carFileName(kCid);
    e.size = 1234;
    e.sha256 = QStringLiteral("ab").repeated(32);
    return e;
}

}  // namespace

class TestArchiveManifest : public QObject {
    Q_OBJECT

private slots:
    void jsonReadsBack()
    {
        const QList<ManifestEntry> entries{entry("https://cdn.test/a.png"), entry("https://cdn.test/b.png", "Whimsy")};
        const QList<ManifestEntry> back = readManifest(manifestJson(entries));
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[1].fandom, QStringLiteral("Whimsy"));
        QCOMPARE(back[0].size, 1234);
        QCOMPARE(back[0].sha256, entries[0].sha256);
        QCOMPARE(back[0].carFile, entries[0].carFile);
        QVERIFY(manifestJson(entries).startsWith("{\n  \"entries\": [\n    {\n      \"fandom\""));
    }

    void aFileNameTheCidDoesNotGiveIsDropped_data()
    {
        QTest::addColumn<QString>("carFile");
        QTest::newRow("a path out of the folder") << "../../home/someone/.bashrc";
        QTest::newRow("another file of the folder") << "manifest.csv";
        QTest::newRow("another CID") << carFileName("bafkreidivzimqfqtoqxkrpge6bjyhlvxqs3rhe73owtmdulaxr5do5in7u");
    }

    void aFileNameTheCidDoesNotGiveIsDropped()
    {
        QFETCH(QString, carFile);
        ManifestEntry steered = entry("https://cdn.test/a.png");
        steered.carFile = carFile;
        QVERIFY(readManifest(manifestJson({steered, entry("https://cdn.test/b.png")})).size() == 1);
    }

    void unreadableManifestsGiveNothing()
    {
        QVERIFY(readManifest("").isEmpty());
        QVERIFY(readManifest("not json").isEmpty());
        QVERIFY(readManifest("{\"entries\": 3}").isEmpty());
    }

    void csvQuotesAndDisarmsCells_data()
    {
        QTest::addColumn<QString>("fandom");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "Rumble Pups" << "Rumble Pups";
        QTest::newRow("comma") << "Pups, Inc" << "\"Pups, Inc\"";
        QTest::newRow("quote") << "The \"Pups\"" << "\"The \"\"Pups\"\"\"";
        QTest::newRow("line break") << "a\nb" << "\"a\nb\"";
        QTest::newRow("formula") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
        QTest::newRow("plus") << "+1" << "'+1";
    }

    void csvQuotesAndDisarmsCells()
    {
        QFETCH(QString, fandom);
        QFETCH(QString, cell);
        const QString csv = QString::fromUtf8(manifestCsv({entry("https://cdn.test/a.png", fandom)}));
        QVERIFY(csv.startsWith("fandom,set,item,ownerKey,assetUrl,cid,carFile,size,sha256\r\n"));
        QVERIFY2(csv.contains("\r\n" + cell + ",s1,i1,variant:v1,https://cdn.test/a.png," + kCid + ","), qPrintable(csv));
        QVERIFY(csv.endsWith(",1234," + QStringLiteral("ab").repeated(32) + "\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestArchiveManifest)
#include "tst_archive_manifest.moc"
