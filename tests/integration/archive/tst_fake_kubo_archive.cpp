// The daemon double answers the archive calls (repo/stat, repo/gc, pin/verify, dag/export) with
// the daemon's shapes, statuses and streaming, so the app's handling of them means something.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "archive/car_file.h"
#include "ipfs/cid.h"
#include "net/http.h"
#include "pin_peers.h"
#include "pinning/pin_http_client.h"
#include "pinning/pin_service.h"
#include "test_support.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

QList<QJsonObject> lines(const QByteArray &body)
{
    QList<QJsonObject> out;
    for (const QByteArray &line : body.split('\n')) {
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

}  // namespace

class TestFakeKuboArchive : public QObject {
    Q_OBJECT

    std::unique_ptr<KuboPeer> m_kubo;

    net::Response call(const QString &pathAndQuery, const QByteArray &method = "POST")
    {
        net::Request request = net::Request::post(QUrl(m_kubo->apiUrl().toString() + "/api/v0/" + pathAndQuery),
                                                  "application/octet-stream", {});
        request.method = method;
        return wait(net::send(std::move(request)));
    }

    QString add(const QByteArray &content, bool pin = true)
    {
        const MultipartFile part = multipartFileBody("a.bin", content);
        const QUrl url(m_kubo->apiUrl().toString() + "/api/v0/add?cid-version=1" + (pin ? "" : "&pin=false"));
        const net::Response r = wait(net::send(net::Request::post(url, "multipart/form-data; boundary=" + part.boundary, part.body)));
        return cidOfAddAnswer(r.body);
    }

private slots:
    void init()
    {
        m_kubo = std::make_unique<KuboPeer>();
        QVERIFY2(m_kubo->ready(), qPrintable(m_kubo->failure()));
    }

    void cleanup() { m_kubo.reset(); }

    void refusals_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("GET") << "repo/stat" << QByteArray("GET") << 405 << "";
        QTest::newRow("export without arg") << "dag/export" << QByteArray("POST") << 400 << "argument \"root\" is required";
        QTest::newRow("export of no CID") << "dag/export?arg=nonsense" << QByteArray("POST") << 500 << "invalid path \"nonsense\": invalid cid";
        QTest::newRow("export of an absent root")
            << "dag/export?arg=bafkreihdwdcefgh4dqkjv67uzcmw7ojee6xedzdetojuzjevtenxquvyku" << QByteArray("POST") << 500
            << "block was not found locally (offline): ipld: could not find bafkreihdwdcefgh4dqkjv67uzcmw7ojee6xedzdetojuzjevtenxquvyku";
        QTest::newRow("verify, verbose and quiet") << "pin/verify?verbose=true&quiet=true" << QByteArray("POST") << 500
                                                   << "the --verbose and --quiet options can not be used at the same time";
    }

    void refusals()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QString, message);
        const net::Response r = call(endpoint, method);
        QCOMPARE(r.status, status);
        if (!message.isEmpty()) {
            const QJsonObject error = QJsonDocument::fromJson(r.body).object();
            QCOMPARE(error.value("Message").toString(), message);
            QCOMPARE(error.value("Type").toString(), QStringLiteral("error"));
        }
    }

    // repo/stat counts objects only without size-only; gc streams one {"Key":{"/":cid}} per
    // removed block and keeps every block a pin needs; verify streams a line per pin.
    void storageGcAndVerify()
    {
        const QString kept = add(QByteArray(300 * 1024, 'k'));  // two leaves and a root
        const QString loose = add("loose", false);
        QVERIFY(!kept.isEmpty() && !loose.isEmpty());

        const QJsonObject full = QJsonDocument::fromJson(call("repo/stat").body).object();
        QCOMPARE(full.value("NumObjects").toInteger(), 4);
        const qint64 size = full.value("RepoSize").toInteger();
        QVERIFY(size > 300 * 1024 + 5);
        const net::Response sizeOnly = call("repo/stat?size-only=true");
        const QJsonObject stat = QJsonDocument::fromJson(sizeOnly.body).object();
        QCOMPARE(stat.value("NumObjects").toInteger(), 0);
        QCOMPARE(stat.value("RepoSize").toInteger(), full.value("RepoSize").toInteger());
        QVERIFY(stat.value("StorageMax").toInteger() > 0);

        const net::Response gc = call("repo/gc");
        QVERIFY(gc.succeeded());
        QCOMPARE(gc.contentType, QByteArray("application/json"));
        const auto removed = lines(gc.body);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0].value("Key").toObject().value("/").toString(), loose);
        const QJsonObject after = QJsonDocument::fromJson(call("repo/stat").body).object();
        QCOMPARE(after.value("NumObjects").toInteger(), 3);
        QCOMPARE(after.value("RepoSize").toInteger(), size - 5);
        QVERIFY(lines(call("repo/gc").body).isEmpty());

        auto verified = lines(call("pin/verify?verbose=true").body);
        QCOMPARE(verified.size(), 1);
        QCOMPARE(verified[0].value("Cid").toString(), kept);
        QCOMPARE(verified[0].value("Ok").toBool(), true);
        // Without verbose only broken pins are listed; a lost leaf breaks the pin.
        QVERIFY(lines(call("pin/verify").body).isEmpty());
        QDir blocks(QDir(m_kubo->repoPath()).filePath("blocks"));
        QString leaf;
        for (const QString &name : blocks.entryList(QDir::Files)) {
            if (name != kept)
                leaf = name;
        }
        QVERIFY(blocks.remove(leaf));
        verified = lines(call("pin/verify").body);
        QCOMPARE(verified.size(), 1);
        QVERIFY(!verified[0].contains("Ok"));
        const QJsonObject bad = verified[0].value("BadNodes").toArray().at(0).toObject();
        QCOMPARE(bad.value("Cid").toString(), leaf);
        QVERIFY(bad.value("Err").toString().startsWith("block was not found locally"));
    }

    // dag/export streams a CAR of the DAG: the app's reader accepts it whole and refuses it cut.
    void exportIsACar()
    {
        const QString cid = add(vectorBytes(700 * 1024));
        const net::Response r = call("dag/export?arg=" + cid);
        QVERIFY(r.succeeded());
        QCOMPARE(r.contentType, QByteArray("application/vnd.ipld.car"));
        QTemporaryDir dir;
        QFile file(dir.filePath(carFileName(cid)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(r.body);
        file.close();
        const CarCheck check = checkCarFile(file.fileName(), decodeCid(cid).value_or(QByteArray()));
        QVERIFY2(check.ok, qPrintable(check.error));
        QCOMPARE(check.blocks, 4);  // three leaves of 256 KiB or less, and the root
    }

};

QTEST_GUILESS_MAIN(TestFakeKuboArchive)
#include "tst_fake_kubo_archive.moc"
