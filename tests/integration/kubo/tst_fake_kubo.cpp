// The Kubo test peer speaks the daemon's command line and HTTP API as other tests rely on.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QtTest>

#include "ipfs/kubo_config.h"
#include "ipfs/kubo_rpc.h"
#include "net/http.h"
#include "pinning/pin_http_client.h"
#include "support/test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using namespace std::chrono_literals;

namespace {

const net::Limits kLimits{5000ms, 10000ms, 10000ms};

}  // namespace

class TestFakeKubo : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<ScopedEnv> m_ipfsPath;
    quint16 m_api = 0;
    quint16 m_gateway = 0;

    std::unique_ptr<ChildProcess> daemon(const QStringList &env = {})
    {
        auto p = std::make_unique<ChildProcess>(binPath("fake-kubo"), QStringList{"daemon"}, env);
        if (!p->waitForOutput("Daemon is ready", 10000))
            qWarning() << p->output();
        return p;
    }

    net::Response post(const QString &endpoint, const QUrlQuery &query = {}, const QByteArray &fileName = {},
                       const QByteArray &content = {})
    {
        const QUrl url = kuboApiUrl("127.0.0.1", m_api, endpoint, query);
        net::Request request = net::Request::post(url, "application/octet-stream", {}).withLimits(kLimits);
        if (!fileName.isNull()) {
            const MultipartFile part = multipartFileBody(QString::fromUtf8(fileName), content);
            request = net::Request::post(url, "multipart/form-data; boundary=" + part.boundary, part.body)
                          .withLimits(kLimits);
        }
        return wait(net::send(std::move(request)));
    }

    QPair<int, QByteArray> gatewayGet(const QString &cid)
    {
        QNetworkAccessManager nam;
        nam.setProxy(QNetworkProxy::NoProxy);
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/ipfs/%2").arg(m_gateway).arg(cid)))));
        waitUntil([&] { return reply->isFinished(); }, 10000);
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_ipfsPath = std::make_unique<ScopedEnv>("IPFS_PATH", std::nullopt);
        QProcess initRun;
        initRun.start(binPath("fake-kubo"), {"init"});
        QVERIFY(initRun.waitForFinished(10000));
        QCOMPARE(initRun.exitCode(), 0);
        m_api = freePort();
        m_gateway = freePort();
        QVERIFY(applyConnectionLimits(m_home->file(".ipfs/config"), kuboConfigValues(m_api, m_gateway, freePort())));
    }

    void cleanup()
    {
        m_ipfsPath.reset();
        m_home.reset();
    }

    void initRefusesExistingRepository()
    {
        QProcess again;
        again.start(binPath("fake-kubo"), {"init"});
        QVERIFY(again.waitForFinished(10000));
        QCOMPARE(again.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(again.readAllStandardError()),
                 QString("Error: ipfs configuration file already exists!\nReinitializing would overwrite your keys\n"));
        const auto config = QJsonDocument::fromJson([&] {
            QFile f(m_home->file(".ipfs/config"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }()).object();
        QVERIFY(config["Identity"]["PeerID"].toString().startsWith("12D3KooW"));
        QVERIFY(config["Swarm"].isObject());
    }

    // The daemon's options and its question about an outdated repository, as the daemon asks it.
    void daemonOptionsAndMigrationPrompt_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("outdated");
        QTest::addColumn<QByteArray>("input");  // written to stdin; "<closed>" closes it at once
        QTest::addColumn<QString>("outcome");   // ready, fails, waits
        QTest::addColumn<QStringList>("lines");
        const QString found = "Found outdated fs-repo, migrations need to be run.";
        const QString prompt = "Run migrations now? [y/N] ";
        const QString refusal = "Error: fs-repo requires migration";
        QTest::newRow("current repository") << QStringList{} << false << QByteArray() << "ready" << QStringList{};
        QTest::newRow("--migrate=true") << QStringList{"--migrate=true"} << true << QByteArray() << "ready" << QStringList{found};
        QTest::newRow("--migrate") << QStringList{"--migrate"} << true << QByteArray() << "ready" << QStringList{found};
        QTest::newRow("--migrate=false") << QStringList{"--migrate=false"} << true << QByteArray() << "fails"
                                         << QStringList{found, refusal};
        QTest::newRow("asked, stdin closed") << QStringList{} << true << QByteArray("<closed>") << "fails"
                                             << QStringList{prompt + "Invalid input: EOF. Please try again.", refusal};
        QTest::newRow("asked, y") << QStringList{} << true << QByteArray("y\n") << "ready" << QStringList{prompt};
        QTest::newRow("asked, n") << QStringList{} << true << QByteArray("n\n") << "fails" << QStringList{prompt, refusal};
        QTest::newRow("asked, no answer") << QStringList{} << true << QByteArray() << "waits" << QStringList{found, prompt};
        QTest::newRow("unknown option") << QStringList{"--bogus"} << false << QByteArray() << "fails"
                                        << QStringList{"Error: unknown option \"bogus\""};
        QTest::newRow("not a boolean") << QStringList{"--migrate=maybe"} << true << QByteArray() << "fails" << QStringList{};
    }

    void daemonOptionsAndMigrationPrompt()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, outdated);
        QFETCH(QByteArray, input);
        QFETCH(QString, outcome);
        QFETCH(QStringList, lines);
        QStringList env;
        if (outdated)
            env << "FAKE_KUBO_NEEDS_MIGRATION=1";
        ChildProcess d(binPath("fake-kubo"), QStringList{"daemon"} + args, env);
        QVERIFY(d.process().waitForStarted());
        if (input == "<closed>")
            d.process().closeWriteChannel();
        else if (!input.isEmpty())
            d.process().write(input);

        if (outcome == u"ready") {
            QVERIFY2(d.waitForOutput("Daemon is ready"), qPrintable(d.output()));
        } else if (outcome == u"fails") {
            QVERIFY(waitUntil([&] { return d.process().state() == QProcess::NotRunning; }));
            QCOMPARE(d.process().exitCode(), 1);
            QVERIFY(!d.output().contains("Daemon is ready"));
        } else {
            // It asks and waits as long as stdin stays open; an answer lets it go on.
            QVERIFY(d.waitForOutput(lines.last()));
            QTest::qWait(1000);
            QCOMPARE(d.process().state(), QProcess::Running);
            QVERIFY(!d.output().contains("Daemon is ready"));
            d.process().write("y\n");
            QVERIFY2(d.waitForOutput("Daemon is ready"), qPrintable(d.output()));
        }
        for (const QString &line : std::as_const(lines))
            QVERIFY2(d.output().contains(line), qPrintable(d.output()));
        if (!outdated)
            QVERIFY(!d.output().contains("Found outdated"));
        if (outcome == u"ready" && !args.isEmpty())
            QVERIFY(!d.output().contains("Run migrations now?"));  // the option answers it
    }

    void addPinUnpinAndServe()
    {
        auto d = daemon();
        const auto content = vectorBytes(1048576);
        const QString cid = "bafybeihui4agg3d5vku5qnjg6luskvvue7twfha5k4uw4mowbowx4i6uke";
        const auto added = post("add", QUrlQuery("cid-version=1"), "asset one.png", content);
        QVERIFY2(added.answered(), qPrintable(added.errorText));
        QCOMPARE(added.status, 200);
        const auto line = QJsonDocument::fromJson(added.body.split('\n').first().trimmed()).object();
        QCOMPARE(line["Hash"].toString(), cid);
        QCOMPARE(line["Name"].toString(), QString("asset one.png"));
        QVERIFY(line["Size"].toString().toLongLong() > content.size());

        auto listed = post("pin/ls", QUrlQuery("arg=" + cid));
        QCOMPARE(listed.status, 200);
        QCOMPARE(QJsonDocument::fromJson(listed.body).object()["Keys"][cid]["Type"].toString(), QString("recursive"));
        QCOMPARE(gatewayGet(cid), qMakePair(200, content));

        // Blocks stay on disk across a daemon restart.
        d.reset();
        d = daemon();
        QCOMPARE(gatewayGet(cid), qMakePair(200, content));

        const auto removed = post("pin/rm", QUrlQuery("arg=" + cid));
        QCOMPARE(removed.status, 200);
        listed = post("pin/ls", QUrlQuery("arg=" + cid));
        QCOMPARE(listed.status, 500);
        QCOMPARE(QJsonDocument::fromJson(listed.body).object()["Message"].toString(),
                 QString("path '%1' is not pinned").arg(cid));
        QCOMPARE(post("pin/rm", QUrlQuery("arg=" + cid)).status, 500);
        QCOMPARE(gatewayGet("bafkreihdwdcefgh4dqkjv67uzcmw7ojee6xedzdetojuzjevtenxquvyku").first, 404);
    }

    void rpcRules()
    {
        auto d = daemon();
        // cid-version=1 is the only form it computes; anything else is refused, not guessed.
        QCOMPARE(post("add", {}, "a.png", "abc").status, 500);
        QNetworkAccessManager nam;
        nam.setProxy(QNetworkProxy::NoProxy);
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(kuboApiUrl("127.0.0.1", m_api, "version"))));
        waitUntil([&] { return reply->isFinished(); }, 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 405);
        // SIGTERM ends the daemon cleanly.
        d->process().terminate();
        QVERIFY(d->process().waitForFinished(10000));
        QCOMPARE(d->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(d->process().exitCode(), 0);
    }

    void addSwitches_data()
    {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("firstLine");  // "" = expect the right CID line; else exact
        QTest::addColumn<int>("lines");
        const QByteArray right;
        QTest::newRow("status") << QStringList{"FAKE_KUBO_ADD_STATUS=503"} << true << 503
                                << QByteArray(R"({"Code":0,"Message":"fake-kubo: add failed","Type":"error"})") << 1;
        QTest::newRow("non-json") << QStringList{"FAKE_KUBO_ADD_MODE=non-json"} << true << 200
                                  << QByteArray("this is not json") << 1;
        QTest::newRow("no-hash") << QStringList{"FAKE_KUBO_ADD_MODE=no-hash"} << true << 200
                                 << QByteArray(R"({"Name":"a.png","Size":"3"})") << 1;
        QTest::newRow("wrong-cid") << QStringList{"FAKE_KUBO_ADD_MODE=wrong-cid"} << true << 200
                                   << QByteArray("wrong") << 1;
        QTest::newRow("extra-lines") << QStringList{"FAKE_KUBO_ADD_MODE=extra-lines"} << true << 200 << right << 2;
        QTest::newRow("empty") << QStringList{"FAKE_KUBO_ADD_MODE=empty"} << true << 200 << QByteArray() << 0;
        QTest::newRow("drop") << QStringList{"FAKE_KUBO_ADD_MODE=drop"} << false << 0 << QByteArray() << 0;
        QTest::newRow("slow") << QStringList{"FAKE_KUBO_ADD_DELAY_MS=300"} << true << 200 << right << 1;
    }

    void addSwitches()
    {
        QFETCH(QStringList, env);
        QFETCH(bool, answered);
        QFETCH(int, status);
        QFETCH(QByteArray, firstLine);
        QFETCH(int, lines);
        auto d = daemon(env);
        const auto r = post("add", QUrlQuery("cid-version=1"), "a.png", "abc");
        QCOMPARE(r.answered(), answered);
        if (!answered)
            return;
        QCOMPARE(r.status, status);
        auto body = r.body.split('\n');
        body.removeAll(QByteArray());
        QCOMPARE(body.size(), lines);
        const QByteArray rightLine = R"({"Hash":"bafkreif2pall7dybz7vecqka3zo24irdwabwdi4wc55jznaq75q7eaavvu","Name":"a.png","Size":"3"})";
        if (firstLine.isEmpty() && lines > 0)
            QCOMPARE(body.first(), rightLine);
        else if (firstLine == "wrong")
            QVERIFY(body.first() != rightLine && body.first().contains("\"Hash\":\"bafkrei"));
        else if (lines > 0)
            QCOMPARE(body.first(), firstLine);
    }

    void peersSwitch()
    {
        auto d = daemon({"FAKE_KUBO_PEERS=2"});
        const auto r = post("swarm/peers");
        QCOMPARE(QJsonDocument::fromJson(r.body).object()["Peers"].toArray().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFakeKubo)
#include "tst_fake_kubo.moc"
