#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include "archive/car_file.h"
#include "car_v1.h"
#include "ipfs/cid.h"
#include "unixfs_cid.h"

using namespace kolvex;
namespace fk = kolvex::fakekubo;

namespace {

// Content of n bytes that differs from block to block.
QByteArray content(qsizetype n, char seed = 'a')
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char(seed + (i * 7 + i / 4096) % 26);
    return bytes;
}

// The archive of an import, as the daemon writes it: root first, then the leaves.
QByteArray carOf(const fk::ImportResult &import, const QByteArray &headerRoot = {})
{
    QByteArray car = fk::carHeader(headerRoot.isEmpty() ? import.root : headerRoot);
    car += fk::carSection(import.blocks.last().cid, import.blocks.last().data);
    for (int i = 0; i + 1 < import.blocks.size(); ++i)
        car += fk::carSection(import.blocks[i].cid, import.blocks[i].data);
    return car;
}

}  // namespace

class TestCarFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The archives another implementation wrote, and why none were when there are none.
    struct Written {
        QString file;
        bool sound = false;
        QString what;
    };
    QList<Written> m_independent;
    QString m_noIndependent;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private slots:
    // CAR files from npm ipfs-car and @ipld/car, made now by tools/make-test-cars.mjs.
    void initTestCase()
    {
        const QString tools = qEnvironmentVariable("KOLVEX_SOURCE_DIR") + QStringLiteral("/tools");
        if (!QFile::exists(tools + QStringLiteral("/node_modules/ipfs-car/bin.js"))) {
            m_noIndependent = QStringLiteral("npm ipfs-car is not installed in tools/ (scripts/install-deps.sh)");
            return;
        }
        QProcess node;
        node.start(QStringLiteral("node"), {tools + QStringLiteral("/make-test-cars.mjs"), m_dir.filePath("independent")});
        if (!node.waitForFinished(120000) || node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0) {
            m_noIndependent = QStringLiteral("make-test-cars.mjs failed: ") + QString::fromUtf8(node.readAllStandardError());
            return;
        }
        for (const QByteArray &line : node.readAllStandardOutput().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.isEmpty())
                m_independent.append({o.value("file").toString(), o.value("sound").toBool(), o.value("what").toString()});
        }
        if (m_independent.isEmpty())
            m_noIndependent = QStringLiteral("make-test-cars.mjs wrote no archive");
    }

    // Blocks in any order are a sound archive; what the order cannot hide is a block missing.
    void archivesOfAnotherWriter_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("sound");
        for (const Written &w : std::as_const(m_independent))
            QTest::newRow(qPrintable(w.what)) << w.file << w.sound;
        if (m_independent.isEmpty())
            QTest::newRow("no independent writer") << QString() << false;  // says why below
    }

    void archivesOfAnotherWriter()
    {
        if (!m_noIndependent.isEmpty()) {
            if (qEnvironmentVariable("CI") == u"true")
                QFAIL(qPrintable(m_noIndependent));
            QSKIP(qPrintable(m_noIndependent));
        }
        QFETCH(QString, file);
        QFETCH(bool, sound);
        QString text;
        QTextStream out(&text);
        QCOMPARE(verifyCarFile(file, out), sound ? 0 : 1);
        if (sound)
            QVERIFY2(text.startsWith("ok: ") && text.contains("every hash matches"), qPrintable(text));
        else
            QVERIFY2(text.contains(" is missing"), qPrintable(text));
    }

    void fileNamesComeFromTheCidAlone_data()
    {
        QTest::addColumn<QString>("cid");
        QTest::addColumn<QString>("name");
        const QString v1 = fk::cidToString(fk::importFile("hello").root);
        QTest::newRow("base32 CIDv1") << v1 << v1 + ".car";
        QTest::newRow("surrounding space") << " " + v1 + "\n" << v1 + ".car";
        // A CIDv0 names the CIDv1 dag-pb file of the same multihash.
        // Another multibase, and a CIDv0, name the base32 CIDv1 file of the same dag-pb multihash.
        const QString dagPb = QStringLiteral("bafybeich6cqd6yabw3cku6edwmz4rvwe275nx2l6ootvc2bpbt5bdvarua");
        QTest::newRow("base58btc CIDv1") << "zdj7WaGiqTz4Z4BW3UDHe3ndS85nGi8cu8uznqEnr23d1KevT" << dagPb + ".car";
        QTest::newRow("CIDv0") << "QmTBUU2vD5aadLAHYu6Am4HXA4WguMin8URi83dNoZkkkX" << dagPb + ".car";
        QTest::newRow("a path") << "../../etc/passwd" << "";
        QTest::newRow("slash inside") << v1 + "/x" << "";
        QTest::newRow("empty") << "" << "";
    }

    void fileNamesComeFromTheCidAlone()
    {
        QFETCH(QString, cid);
        QFETCH(QString, name);
        QCOMPARE(carFileName(cid), name);
    }

    void soundArchivesPass_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one raw block") << QByteArray("tiny picture");
        QTest::newRow("exactly one chunk") << content(256 * 1024);
        QTest::newRow("several chunks under a dag-pb root") << content(700 * 1024);
    }

    void soundArchivesPass()
    {
        QFETCH(QByteArray, bytes);
        const auto import = fk::importFile(bytes);
        const QString name = carFileName(fk::cidToString(import.root));
        const QString path = write(name, carOf(import));
        const CarCheck check = checkCarFile(path, import.root);
        QVERIFY2(check.ok, qPrintable(check.error));
        QCOMPARE(check.blocks, int(import.blocks.size()));
        QCOMPARE(check.roots, QList<QByteArray>{import.root});

        QString text;
        QTextStream out(&text);
        QCOMPARE(verifyCarFile(path, out), 0);
        QVERIFY2(text.startsWith("ok: "), qPrintable(text));
    }

    void faultsAreFound_data()
    {
        QTest::addColumn<QByteArray>("car");
        QTest::addColumn<QString>("error");
        const auto import = fk::importFile(content(700 * 1024));
        const QByteArray good = carOf(import);
        const fk::Block &leaf = import.blocks.first();

        QByteArray flipped = good;
        flipped[flipped.size() - 10] = char(flipped[flipped.size() - 10] ^ 1);
        QTest::newRow("a flipped byte") << flipped << "does not hash to its CID";

        QByteArray missing = fk::carHeader(import.root) + fk::carSection(import.blocks.last().cid, import.blocks.last().data);
        for (int i = 1; i + 1 < import.blocks.size(); ++i)
            missing += fk::carSection(import.blocks[i].cid, import.blocks[i].data);
        QTest::newRow("a leaf left out") << missing << "block " + fk::cidToString(leaf.cid) + " is missing";

        QTest::newRow("cut off in a block") << good.left(good.size() - 100) << "is cut off";
        QTest::newRow("another root") << carOf(import, leaf.cid) << "its root is not";
        QTest::newRow("not a CAR") << QByteArray("\x05hello") << "not a CAR header";
        QTest::newRow("empty file") << QByteArray() << "no CAR header";

        QByteArray v2 = good;
        // The header's last byte is the version number.
        const int headerEnd = 1 + int(quint8(good[0]));
        v2[headerEnd - 1] = 2;
        QTest::newRow("version 2") << v2 << "CAR version 2";

        QByteArray sha512 = fk::carHeader(import.root) + fk::carSection(QByteArray::fromHex("01551340") + QByteArray(64, 'x'), "data");
        QTest::newRow("a hash it does not know") << sha512 << "uses a hash this check does not know (0x13)";
    }

    void faultsAreFound()
    {
        QFETCH(QByteArray, car);
        QFETCH(QString, error);
        const auto import = fk::importFile(content(700 * 1024));
        const QString path = write(carFileName(fk::cidToString(import.root)), car);
        const CarCheck check = checkCarFile(path, import.root);
        QVERIFY(!check.ok);
        QVERIFY2(check.error.contains(error), qPrintable(check.error));

        QString text;
        QTextStream out(&text);
        QCOMPARE(verifyCarFile(path, out), 1);
        QVERIFY2(text.startsWith("invalid: ") && text.contains(error), qPrintable(text));
    }

    void theFileNameMustBeTheRoot()
    {
        const auto picture = fk::importFile("picture");
        const auto other = fk::importFile("other");
        QString text;
        QTextStream out(&text);
        // A sound archive under another CID's name.
        const QString renamed = write(carFileName(fk::cidToString(other.root)), carOf(picture));
        QCOMPARE(verifyCarFile(renamed, out), 1);
        QVERIFY2(text.contains("its root is not"), qPrintable(text));
        const QString unnamed = write("picture.car", carOf(picture));
        QCOMPARE(verifyCarFile(unnamed, out), 1);
        QVERIFY2(text.contains("the file name is not {cid}.car"), qPrintable(text));
        QCOMPARE(verifyCarFile(m_dir.filePath("absent.car"), out), 1);
    }
};

QTEST_GUILESS_MAIN(TestCarFile)
#include "tst_car_file.moc"
