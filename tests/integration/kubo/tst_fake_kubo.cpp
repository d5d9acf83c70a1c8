// The Kubo test peer speaks the daemon's command line and HTTP API as other tests rely on.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

#include "unixfs_cid.h"

#include "ipfs/kubo_config.h"
#include "net/http.h"
#include "pinning/pin_http_client.h"
#include "support/test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using namespace std::chrono_literals;

namespace {

// Both forms of request built in post() get these limits, so a daemon that hangs fails the test
// instead of blocking the run.
const net::Limits kLimits{5000ms, 10000ms, 10000ms};

// An origin the test repository's config allows besides the loopback ones.
const QByteArray kConfiguredOrigin = "https://app.example";

// A status of 0 means that no complete header arrived: the connection failed, or the data ended
// before the blank line. Look headers up in lower case. A header that is sent twice keeps its last
// value, since insert() replaces.
struct RawAnswer {
    int status = 0;
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;                        // de-chunked
};

// One request written byte for byte (no User-Agent unless given), read until the server closes.
RawAnswer rawRequest(quint16 port, const QByteArray &method, const QByteArray &target, const QStringList &headers)
{
    // A plain socket is used because QNetworkAccessManager adds a User-Agent of its own, while the
    // guards under test depend on exactly which headers are sent.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The empty answer has status 0, which matches none of the expected codes, so a failed
    // connection shows up in the caller's comparison.
    if (!socket.waitForConnected(5000))
        return {};
    // "Connection: close" matters to the reading below, which takes the server's close as the end
    // of the answer. The zero length tells the server not to wait for a body on POST or PUT.
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 0\r\n";
    for (const auto &h : headers)
        request += h.toUtf8() + "\r\n";
    // Each header has already ended its own line, so this last line break is the blank line that
    // completes the request head.
    socket.write(request + "\r\n");
    QByteArray data;
    // Ends when the server closes, or after 5 seconds of silence if it keeps the connection open.
    // In the second case the data received so far is still parsed.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        data += socket.readAll();
    // Bytes that arrive together with the close are still buffered once the socket has left the
    // connected state, and the loop would miss them.
    data += socket.readAll();

    RawAnswer answer;
    const auto headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return answer;
    // Splitting at the line feed leaves a carriage return at the end of each line but the last.
    // The trimmed() calls below remove it from header values, and the status code is the second
    // word of its line, so it isn't affected.
    const auto lines = data.left(headEnd).split('\n');
    answer.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].indexOf(':');
        answer.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    QByteArray body = data.mid(headEnd + 4);
    if (answer.headers.value("transfer-encoding") == "chunked") {
        QByteArray plain;
        qsizetype pos = 0;
        // Each round reads a hexadecimal size line, then that many bytes, then skips the line
        // break after them. For "5\r\nhello\r\n0\r\n\r\n", eol is 1, five bytes are taken from
        // offset 3, and pos becomes 1 + 2 + 5 + 2 = 10, where the size 0 ends the loop.
        while (pos < body.size()) {
            const auto eol = body.indexOf("\r\n", pos);
            const auto size = body.mid(pos, eol - pos).toLongLong(nullptr, 16);
            // Size 0 is the regular last chunk. toLongLong() also gives 0 for text that isn't a
            // hexadecimal number, so a malformed size line stops the loop too.
            if (eol < 0 || size == 0)
                break;
            plain += body.mid(eol + 2, size);
            pos = eol + 2 + size + 2;
        }
        body = plain;
    }
    answer.body = body;
    return answer;
}

// "cid type" per pin of a pin/ls answer, sorted; a shape other than the daemon's fails the test.
QStringList pinEntries(const QByteArray &body, bool stream)
{
    // A wrong shape is reported as a single entry holding the received text. It can't equal a "cid
    // type" entry, so the caller's comparison fails and prints what the daemon sent.
    QStringList out;
    if (stream) {
        for (const auto &line : body.split('\n')) {
            if (line.isEmpty())
                continue;
            const auto object = QJsonDocument::fromJson(line).object();
            // QJsonObject returns its keys sorted, so this checks for exactly these two keys
            // whatever order they were sent in.
            if (object.keys() != QStringList{"Cid", "Type"})
                return {QStringLiteral("unexpected stream line ") + QString::fromUtf8(line)};
            out << object["Cid"].toString() + u' ' + object["Type"].toString();
        }
    } else {
        const auto object = QJsonDocument::fromJson(body).object();
        // A listing without pins has no "Keys" member at all, so an empty object is accepted here.
        // pinLs() then checks the exact bytes of that answer.
        if (object.keys() != QStringList{"Keys"} && !object.isEmpty())
            return {QStringLiteral("unexpected answer ") + QString::fromUtf8(body)};
        const auto keys = object["Keys"].toObject();
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            const auto entry = it.value().toObject();
            // The name has to be present and empty. Leaving the key out fails the first half of
            // the condition, and a name with text fails the second.
            if (entry.keys() != QStringList{"Name", "Type"} || entry["Name"] != QString())
                return {QStringLiteral("unexpected entry ") + QString::fromUtf8(body)};
            out << it.key() + u' ' + entry["Type"].toString();
        }
    }
    // The order of pins in an answer is not part of the check; pinLs() sorts its expected entries
    // the same way.
    out.sort();
    return out;
}

}  // namespace

// Runs the fake-kubo program as a child process and checks it from outside: exit codes, printed
// lines, repository files, and answers on the API and gateway ports. init() gives each test, and
// each data row, a fresh repository. daemon() then starts the process and stores the bound ports,
// from which post(), gatewayGet() and the rawRequest() calls build their addresses, so a test has
// to call daemon() before it sends a request. Tests of ordinary behaviour use the Qt network
// helpers, and those that depend on exact headers use rawRequest().
class TestFakeKubo : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    // Set after m_home and released before it, both by the declaration order here and by hand in
    // cleanup().
    std::unique_ptr<ScopedEnv> m_ipfsPath;
    // Both ports are 0 until daemon() fills them in. They change with each start, so a URL built
    // before a restart must not be reused after it.
    quint16 m_api = 0;
    quint16 m_gateway = 0;

    // The daemon on the ports it bound (the config says /tcp/0); m_api and m_gateway name them.
    std::unique_ptr<ChildProcess> daemon(const QStringList &env = {})
    {
        // startPeer() yields the API port, and the gateway port is read from a second line of the
        // output. Waiting for the ready message comes last, so that a test can send its first
        // request as soon as this method returns.
        auto peer = startPeer(binPath("fake-kubo"), QStringList{"daemon"}, env, kuboApiLine(), 10000);
        m_api = peer.port;
        m_gateway = peer.process->waitForPort(kuboGatewayLine(), 10000);
        // A failed start is only logged here, since the method can't end the calling test. With a
        // port missing, the condition is decided before the wait for the ready message, which
        // saves another 10 seconds.
        if (m_api == 0 || m_gateway == 0 || !peer.process->waitForOutput("Daemon is ready", 10000))
            qWarning() << peer.output();
        // The caller owns the process and has to hold on to it while it sends requests.
        return std::move(peer.process);
    }

    // The double is driven here at the wire level, with its own URLs.
    QUrl apiUrl(const QString &endpoint, const QUrlQuery &query = {}) const
    {
        QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v0/%2").arg(m_api).arg(endpoint));
        // Without parameters the URL gets no query part, as in the "all" row of pinLs_data().
        if (!query.isEmpty())
            url.setQuery(query);
        return url;
    }

    // Sends one RPC call and blocks until it has ended. Without a file name it is a POST with an
    // empty body; with one, the content goes out as a multipart upload, the form that "add" takes.
    // A dropped connection also returns normally, so check answered() where that can happen.
    net::Response post(const QString &endpoint, const QUrlQuery &query = {}, const QByteArray &fileName = {},
                       const QByteArray &content = {})
    {
        const QUrl url = apiUrl(endpoint, query);
        net::Request request = net::Request::post(url, "application/octet-stream", {}).withLimits(kLimits);
        // The test is for null, not for empty: an empty but non-null name would still send an
        // upload.
        if (!fileName.isNull()) {
            const MultipartFile part = multipartFileBody(QString::fromUtf8(fileName), content);
            // The header has to name the same boundary that separates the parts in the body, so
            // both come from one object. This request replaces the first one entirely, which is
            // why the limits are set again.
            request = net::Request::post(url, "multipart/form-data; boundary=" + part.boundary, part.body)
                          .withLimits(kLimits);
        }
        return wait(net::send(std::move(request)));
    }

    // Returns the status and body of a gateway request. Without an answer the status attribute is
    // missing and converts to 0, which none of the callers expects.
    QPair<int, QByteArray> gatewayGet(const QString &cid)
    {
        // The manager is the parent of its reply, so it has to outlive it. Declared first, it is
        // destroyed last; the other way round, the reply would be deleted twice.
        QNetworkAccessManager nam;
        // Requests to the loopback address must not be sent through a proxy configured on the
        // machine running the tests.
        nam.setProxy(QNetworkProxy::NoProxy);
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/ipfs/%2").arg(m_gateway).arg(cid)))));
        waitUntil([&] { return reply->isFinished(); }, 10000);
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

private slots:
    // Qt Test calls this before each test function and before each data row. The home and the
    // environment come first because the child process inherits them and creates its repository
    // there. The config edits follow, before a test starts a daemon on that repository.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_ipfsPath = std::make_unique<ScopedEnv>("IPFS_PATH", std::nullopt);
        QProcess initRun;
        initRun.start(binPath("fake-kubo"), {"init"});
        QVERIFY(initRun.waitForFinished(10000));
        QCOMPARE(initRun.exitCode(), 0);
        m_api = 0;
        m_gateway = 0;
        // Has to run before the file is opened below, because that edit reads the whole config and
        // writes it back.
        QVERIFY(applyConnectionLimits(m_home->file(".ipfs/config"), kuboConfigValues(0, 0, 0)));
        QFile file(m_home->file(".ipfs/config"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        auto config = QJsonDocument::fromJson(file.readAll()).object();
        // Replaces the whole "API" object and keeps the other sections. The origin set here is the
        // one that the "configured origin" row of rpcGuards_data() expects to be accepted.
        config["API"] = QJsonObject{{"HTTPHeaders", QJsonObject{{"Access-Control-Allow-Origin",
                                                                 QJsonArray{QString::fromLatin1(kConfiguredOrigin)}}}}};
        // Reading left the position at the end of the file. Truncating moves it back to 0, so the
        // new text replaces the old. The file is closed, and so flushed, when init() returns.
        file.resize(0);
        file.write(QJsonDocument(config).toJson());
    }

    // Runs after failed tests too. The environment is released before the home, in the reverse
    // order of init().
    void cleanup()
    {
        m_ipfsPath.reset();
        m_home.reset();
    }

    void initRefusesExistingRepository()
    {
        // init() has already created the repository, so this is the second run on the same home.
        QProcess again;
        again.start(binPath("fake-kubo"), {"init"});
        QVERIFY(again.waitForFinished(10000));
        QCOMPARE(again.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(again.readAllStandardError()),
                 QString("Error: ipfs configuration file already exists!\nReinitializing would overwrite your keys\n"));
        // Reads the config after the refused run, to show that it is still valid JSON with its
        // identity and swarm sections.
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
        // The last column lists texts that have to occur somewhere in the output, in no particular
        // order.
        QTest::newRow("current repository") << QStringList{} << false << QByteArray() << "ready" << QStringList{};
        QTest::newRow("--migrate=true") << QStringList{"--migrate=true"} << true << QByteArray() << "ready" << QStringList{found};
        QTest::newRow("--migrate") << QStringList{"--migrate"} << true << QByteArray() << "ready" << QStringList{found};
        QTest::newRow("--migrate=false") << QStringList{"--migrate=false"} << true << QByteArray() << "fails"
                                         << QStringList{found, refusal};
        // The prompt ends without a line break, so the complaint about the closed input follows it
        // on the same line and both are matched as one text.
        QTest::newRow("asked, stdin closed") << QStringList{} << true << QByteArray("<closed>") << "fails"
                                             << QStringList{prompt + "Invalid input: EOF. Please try again.", refusal};
        QTest::newRow("asked, y") << QStringList{} << true << QByteArray("y\n") << "ready" << QStringList{prompt};
        QTest::newRow("asked, n") << QStringList{} << true << QByteArray("n\n") << "fails" << QStringList{prompt, refusal};
        // The prompt has to stay last in this list, because the "waits" branch takes the last
        // entry as the text to wait for.
        QTest::newRow("asked, no answer") << QStringList{} << true << QByteArray() << "waits" << QStringList{found, prompt};
        QTest::newRow("unknown option") << QStringList{"--bogus"} << false << QByteArray() << "fails"
                                        << QStringList{"Error: unknown option \"bogus\""};
        // With no lines given, this row checks only that the daemon exits with code 1 and never
        // reports that it is ready.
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
        // The process is started directly because daemon() waits for both ports and the ready
        // message, which the failing and waiting rows don't reach.
        ChildProcess d(binPath("fake-kubo"), QStringList{"daemon"} + args, env);
        QVERIFY(d.process().waitForStarted());
        // There are three cases: closing the channel gives the daemon an end of input, text gives
        // it an answer, and an empty value leaves stdin open with nothing to read.
        if (input == "<closed>")
            d.process().closeWriteChannel();
        else if (!input.isEmpty())
            d.process().write(input);

        if (outcome == u"ready") {
            QVERIFY2(d.waitForOutput("Daemon is ready"), qPrintable(d.output()));
        } else if (outcome == u"fails") {
            // Waiting for the process to end comes first, since the exit code and the absence of
            // the ready message mean something only once it has stopped.
            QVERIFY(waitUntil([&] { return d.process().state() == QProcess::NotRunning; }));
            QCOMPARE(d.process().exitCode(), 1);
            QVERIFY(!d.output().contains("Daemon is ready"));
        } else {
            // It asks and waits as long as stdin stays open; an answer lets it go on.
            QVERIFY(d.waitForOutput(lines.last()));
            // Waiting is the absence of an event: a bounded window in which it must not go on.
            QTest::qWait(1000);
            QCOMPARE(d.process().state(), QProcess::Running);
            QVERIFY(!d.output().contains("Daemon is ready"));
            // The late answer shows that the process was really waiting for input and had not just
            // hung.
            d.process().write("y\n");
            QVERIFY2(d.waitForOutput("Daemon is ready"), qPrintable(d.output()));
        }
        // Checked after the outcome, when the daemon has printed everything that the row expects.
        for (const QString &line : std::as_const(lines))
            QVERIFY2(d.output().contains(line), qPrintable(d.output()));
        if (!outdated)
            QVERIFY(!d.output().contains("Found outdated"));
        if (outcome == u"ready" && !args.isEmpty())
            QVERIFY(!d.output().contains("Run migrations now?"));  // the option answers it
    }

    // As the daemon: on /tcp/0 it prints and serves the ports it bound, names the API in <repo>/api
    // and the gateway in <repo>/gateway while it runs, and removes both when it stops.
    void boundPortsAnnounced()
    {
        auto d = daemon();
        QVERIFY2(m_api != 0 && m_gateway != 0 && m_api != m_gateway, qPrintable(d->output()));
        QVERIFY2(d->output().contains(QStringLiteral("WebUI: http://127.0.0.1:%1/webui\n").arg(m_api)), qPrintable(d->output()));
        // A file that can't be opened yields a marker text, so the same helper checks the content
        // while the daemon runs and the absence after it has stopped.
        const auto fileText = [&](const char *name) {
            QFile f(m_home->file(QStringLiteral(".ipfs/") + QLatin1String(name)));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
        };
        // The two files use different forms: a multiaddress for the API and a URL for the gateway.
        // The comparison is exact, so a trailing line break would fail it.
        QCOMPARE(fileText("api"), QStringLiteral("/ip4/127.0.0.1/tcp/%1").arg(m_api));
        QCOMPARE(fileText("gateway"), QStringLiteral("http://127.0.0.1:%1").arg(m_gateway));
        const auto version = post("version");
        QCOMPARE(version.status, 200);
        // Its own origin is the bound port's, not the configured 0.
        const QString origin = QStringLiteral("Origin: http://127.0.0.1:%1").arg(m_api);
        QCOMPARE(rawRequest(m_api, "POST", "/api/v0/version", {origin}).status, 200);
        // The config names port 0, so a daemon that compared origins with its config instead of
        // the bound port would accept this one.
        QCOMPARE(rawRequest(m_api, "POST", "/api/v0/version", {"Origin: http://127.0.0.1:0"}).status, 403);
        QCOMPARE(gatewayGet("bafkreihdwdcefgh4dqkjv67uzcmw7ojee6xedzdetojuzjevtenxquvyku").first, 404);

        // The process has to be gone before the files are looked at, since they are removed as it
        // stops.
        d->process().terminate();
        QVERIFY(d->process().waitForFinished(10000));
        QCOMPARE(d->process().exitCode(), 0);
        QCOMPARE(fileText("api"), QStringLiteral("<missing>"));
        QCOMPARE(fileText("gateway"), QStringLiteral("<missing>"));
    }

    void addPinUnpinAndServe()
    {
        auto d = daemon();
        const auto content = vectorBytes(1048576);
        const QString cid = "bafybeihui4agg3d5vku5qnjg6luskvvue7twfha5k4uw4mowbowx4i6uke";
        const auto added = post("add", QUrlQuery("cid-version=1"), "asset one.png", content);
        QVERIFY2(added.answered(), qPrintable(added.errorText));
        QCOMPARE(added.status, 200);
        // The answer to "add" is one JSON object per line, and a single file gives its result in
        // the first.
        const auto line = QJsonDocument::fromJson(added.body.split('\n').first().trimmed()).object();
        QCOMPARE(line["Hash"].toString(), cid);
        QCOMPARE(line["Name"].toString(), QString("asset one.png"));
        // The size is sent as a string and counts the blocks, not just the content. This file is
        // split into leaves under a root block, so the total exceeds 1048576. A one-block file has
        // no such extra: "abc" is reported as 3 in addSwitches().
        QVERIFY(line["Size"].toString().toLongLong() > content.size());

        auto listed = post("pin/ls", QUrlQuery("arg=" + cid));
        QCOMPARE(listed.status, 200);
        QCOMPARE(QJsonDocument::fromJson(listed.body).object()["Keys"][cid]["Type"].toString(), QString("recursive"));
        QCOMPARE(gatewayGet(cid), qMakePair(200, content));

        // Blocks stay on disk across a daemon restart.
        d.reset();
        // The old process has to be released before this line. Assignment alone would start the
        // second daemon while the first was still running on the same repository. The call also
        // updates both ports for the gateway request that follows.
        d = daemon();
        QCOMPARE(gatewayGet(cid), qMakePair(200, content));

        const auto removed = post("pin/rm", QUrlQuery("arg=" + cid));
        QCOMPARE(removed.status, 200);
        listed = post("pin/ls", QUrlQuery("arg=" + cid));
        QCOMPARE(listed.status, 500);
        QCOMPARE(QJsonDocument::fromJson(listed.body).object()["Message"].toString(),
                 QString("path '%1' is not pinned").arg(cid));
        // Removing a pin twice is an error, not a silent success.
        QCOMPARE(post("pin/rm", QUrlQuery("arg=" + cid)).status, 500);
        QCOMPARE(gatewayGet("bafkreihdwdcefgh4dqkjv67uzcmw7ojee6xedzdetojuzjevtenxquvyku").first, 404);
    }

    void rpcRules()
    {
        auto d = daemon();
        // cid-version=1 is the only form it computes; anything else is refused, not guessed.
        QCOMPARE(post("add", {}, "a.png", "abc").status, 500);
        // Qt's default agent without an origin would get 403 on a POST, as rpcGuards_data() shows.
        // The 405 expected here therefore also shows that the method is checked before the agent.
        QNetworkAccessManager nam;
        nam.setProxy(QNetworkProxy::NoProxy);
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(apiUrl("version"))));
        waitUntil([&] { return reply->isFinished(); }, 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 405);
        // SIGTERM ends the daemon cleanly.
        d->process().terminate();
        QVERIFY(d->process().waitForFinished(10000));
        // An exit code has meaning only after a normal exit, so a crash is ruled out first.
        QCOMPARE(d->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(d->process().exitCode(), 0);
    }

    // The daemon's guards, each in the order its HTTP stack applies them.
    void rpcGuards_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("endpoint");
        QTest::addColumn<QStringList>("headers");  // "{api}" stands for the API port
        QTest::addColumn<int>("status");
        // A third value, "-", skips the checks of the body and its content headers. It is used for
        // HEAD and for status 204, which carry no body.
        QTest::addColumn<QByteArray>("body");      // exact; empty: a version answer
        const QByteArray forbidden = "403 - Forbidden\n";
        const QByteArray notAllowed = "405 - Method Not Allowed\n";
        const QStringList app{"User-Agent: kolvex-ipfs/test"};
        const QStringList browser{"User-Agent: Mozilla/5.0"};
        QTest::newRow("POST with an app agent") << QByteArray("POST") << QByteArray("version") << app << 200 << QByteArray();
        QTest::newRow("POST without an agent") << QByteArray("POST") << QByteArray("version") << QStringList() << 200 << QByteArray();
        QTest::newRow("GET") << QByteArray("GET") << QByteArray("version") << app << 405 << notAllowed;
        QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("pin/ls") << app << 405 << notAllowed;
        QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray("version") << app << 405 << QByteArray("-");
        QTest::newRow("OPTIONS") << QByteArray("OPTIONS") << QByteArray("version") << browser << 204 << QByteArray("-");
        // A browser agent has to come with an allowed origin or referer. The same request with an
        // app agent, or with no agent, passes without one.
        QTest::newRow("browser agent, no origin") << QByteArray("POST") << QByteArray("version") << browser << 403 << forbidden;
        QTest::newRow("Qt's default agent") << QByteArray("POST") << QByteArray("pin/ls") << QStringList{"User-Agent: Mozilla/5.0"}
                                            << 403 << forbidden;
        QTest::newRow("browser agent, loopback origin")
            << QByteArray("POST") << QByteArray("version") << browser + QStringList{"Origin: http://127.0.0.1:{api}"} << 200 << QByteArray();
        // Only the origin part of a referer counts, so the path /webui/ doesn't matter.
        QTest::newRow("browser agent, localhost referer")
            << QByteArray("POST") << QByteArray("version") << browser + QStringList{"Referer: http://localhost:{api}/webui/"} << 200
            << QByteArray();
        QTest::newRow("IPv6 loopback origin")
            << QByteArray("POST") << QByteArray("version") << app + QStringList{"Origin: https://[::1]:{api}"} << 200 << QByteArray();
        QTest::newRow("configured origin")
            << QByteArray("POST") << QByteArray("version") << browser + QStringList{"Origin: " + QString::fromLatin1(kConfiguredOrigin)}
            << 200 << QByteArray();
        QTest::newRow("foreign origin") << QByteArray("POST") << QByteArray("version")
                                        << app + QStringList{"Origin: https://evil.example"} << 403 << forbidden;
        // The host alone is not enough: a loopback origin also has to name the API's own port.
        QTest::newRow("loopback origin, other port")
            << QByteArray("POST") << QByteArray("version") << app + QStringList{"Origin: http://127.0.0.1:1"} << 403 << forbidden;
        QTest::newRow("foreign referer") << QByteArray("POST") << QByteArray("version")
                                         << app + QStringList{"Referer: https://evil.example/page"} << 403 << forbidden;
        // Both headers have to pass, so an allowed origin doesn't make up for a foreign referer.
        QTest::newRow("allowed origin, foreign referer")
            << QByteArray("POST") << QByteArray("version")
            << app + QStringList{"Origin: http://127.0.0.1:{api}", "Referer: https://evil.example/"} << 403 << forbidden;
        // The method is checked before the origin, so the answer is 405 and not 403.
        QTest::newRow("GET from a foreign origin") << QByteArray("GET") << QByteArray("version")
                                                   << app + QStringList{"Origin: https://evil.example"} << 405 << notAllowed;
        QTest::newRow("other kubo client")
            << QByteArray("POST") << QByteArray("pin/ls") << QStringList{"User-Agent: /kubo/0.20.0/"} << 400
            << QByteArray("api version mismatch (/kubo/0.29.0-fake/ != /kubo/0.20.0/)\n");
        QTest::newRow("go-ipfs client")
            << QByteArray("POST") << QByteArray("swarm/peers") << QStringList{"User-Agent: /go-ipfs/0.4.23/"} << 400
            << QByteArray("api version mismatch (/kubo/0.29.0-fake/ != /go-ipfs/0.4.23/)\n");
        // The client version is checked even before the method. Together with the row above this
        // gives the order: version 400, then method 405, then origin and agent 403.
        QTest::newRow("mismatch comes before the method")
            << QByteArray("GET") << QByteArray("pin/ls") << QStringList{"User-Agent: /kubo/0.20.0/"} << 400
            << QByteArray("api version mismatch (/kubo/0.29.0-fake/ != /kubo/0.20.0/)\n");
        QTest::newRow("same kubo client") << QByteArray("POST") << QByteArray("version")
                                          << QStringList{"User-Agent: /kubo/0.29.0-fake/"} << 200 << QByteArray();
        // The version command is exempt from the version check, so a client that doesn't match can
        // still ask which version it is talking to.
        QTest::newRow("other kubo client asks the version")
            << QByteArray("POST") << QByteArray("version") << QStringList{"User-Agent: /kubo/0.20.0/"} << 200 << QByteArray();
        QTest::newRow("unknown command") << QByteArray("POST") << QByteArray("no/such") << app << 404
                                         << QByteArray("404 page not found\n");
    }

    void rpcGuards()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, endpoint);
        QFETCH(QStringList, headers);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        auto d = daemon();
        // The port is known only once the daemon runs, so the placeholder in the headers can't be
        // filled in by the data function.
        headers.replaceInStrings("{api}", QString::number(m_api));
        const auto answer = rawRequest(m_api, method, "/api/v0/" + endpoint, headers);
        QCOMPARE(answer.status, status);
        // The rows that expect 200 all call "version", so one check of the body serves them.
        if (status == 200) {
            QVERIFY2(!QJsonDocument::fromJson(answer.body)["Version"].toString().isEmpty(), answer.body.constData());
            QCOMPARE(answer.headers.value("server"), QByteArray("kubo/0.29.0-fake"));
            // A request that sent an origin has to get exactly that origin back. The 8 skipped
            // characters are the length of "Origin: ". Rows without that header skip this check.
            const auto origin = std::find_if(headers.begin(), headers.end(), [](const QString &h) { return h.startsWith("Origin: "); });
            if (origin != headers.end())
                QCOMPARE(answer.headers.value("access-control-allow-origin"), origin->mid(8).toUtf8());
            return;
        }
        if (status == 405 || status == 204)
            QCOMPARE(answer.headers.value("allow"), QByteArray("OPTIONS, POST"));
        if (body != "-") {
            QCOMPARE(answer.body, body);
            QCOMPARE(answer.headers.value("content-type"), QByteArray("text/plain; charset=utf-8"));
            QCOMPARE(answer.headers.value("x-content-type-options"), QByteArray("nosniff"));
        }
    }

    // Two files pinned: a 1 MiB one (four raw leaves under a root) and a one-block one.
    void pinLs_data()
    {
        QTest::addColumn<QString>("query");        // {big}, {small}, {leafN}, {other}: CIDs of the fixture
        QTest::addColumn<bool>("stream");
        QTest::addColumn<QStringList>("entries");  // "cid type", as listed
        QTest::addColumn<QString>("error");        // Message of a 500 answer
        const QStringList roots{"{big} recursive", "{small} recursive"};
        const QStringList leaves{"{leaf0} indirect", "{leaf1} indirect", "{leaf2} indirect", "{leaf3} indirect"};
        QTest::newRow("all") << "" << false << roots + leaves << "";
        QTest::newRow("all, streamed") << "stream=true" << true << roots + leaves << "";
        QTest::newRow("recursive") << "type=recursive" << false << roots << "";
        QTest::newRow("recursive, streamed") << "type=recursive&stream=true" << true << roots << "";
        QTest::newRow("indirect") << "type=indirect" << false << leaves << "";
        QTest::newRow("direct: none") << "type=direct" << false << QStringList() << "";
        QTest::newRow("one root") << "arg={small}" << false << QStringList{"{small} recursive"} << "";
        QTest::newRow("one root, streamed") << "arg={big}&stream=true" << true << QStringList{"{big} recursive"} << "";
        QTest::newRow("root as a path") << "arg=/ipfs/{small}&type=recursive" << false << QStringList{"{small} recursive"} << "";
        // For a block that is pinned only as part of a file, a query by CID also names the root
        // that holds it; the full listings above just say "indirect".
        QTest::newRow("leaf") << "arg={leaf2}" << false << QStringList{"{leaf2} indirect through {big}"} << "";
        // The block is pinned, but not in the type asked for, and that counts as not pinned.
        QTest::newRow("leaf as recursive") << "arg={leaf2}&type=recursive" << false << QStringList() << "path '{leaf2}' is not pinned";
        QTest::newRow("not pinned") << "arg={other}" << false << QStringList() << "path '{other}' is not pinned";
        // One argument that isn't pinned fails the whole request, and the entry found for the
        // first is not returned.
        QTest::newRow("second argument not pinned")
            << "arg={small}&arg={other}" << false << QStringList() << "path '{other}' is not pinned";
        QTest::newRow("unknown type") << "type=pinned" << false << QStringList()
                                      << "invalid type 'pinned', must be one of {direct, indirect, recursive, all}";
    }

    void pinLs()
    {
        QFETCH(QString, query);
        QFETCH(bool, stream);
        QFETCH(QStringList, entries);
        QFETCH(QString, error);
        using namespace kolvex::fakekubo;
        const auto big = vectorBytes(1048576);
        const auto imported = importFile(big);
        QHash<QString, QString> names{{"{big}", cidToString(imported.root)},
                                      {"{small}", cidToString(importFile("abc").root)},
                                      {"{other}", cidToString(importFile("not added").root)}};
        // The 1048576 bytes make four leaves of 262144 bytes each, which are the first four blocks
        // of the import.
        for (int i = 0; i < 4; ++i)
            names.insert(QStringLiteral("{leaf%1}").arg(i), cidToString(imported.blocks[i].cid));
        // Replaces only the placeholders in the table. Other text in braces, like the list of
        // types in the "unknown type" message, stays as it is.
        auto expand = [&](QString text) {
            for (auto it = names.begin(); it != names.end(); ++it)
                text.replace(it.key(), it.value());
            return text;
        };
        auto d = daemon();
        // Only these two files are added. The {other} CID is computed from content that the daemon
        // never receives, so it is valid but not pinned.
        QCOMPARE(post("add", QUrlQuery("cid-version=1"), "big.png", big).status, 200);
        QCOMPARE(post("add", QUrlQuery("cid-version=1"), "small.png", "abc").status, 200);

        const auto answer = post("pin/ls", QUrlQuery(expand(query)));
        QVERIFY2(answer.answered(), qPrintable(answer.errorText));
        if (!error.isEmpty()) {
            QCOMPARE(answer.status, 500);
            const auto object = QJsonDocument::fromJson(answer.body).object();
            QCOMPARE(object["Message"].toString(), expand(error));
            QCOMPARE(object["Type"].toString(), QString("error"));
            return;
        }
        QCOMPARE(answer.status, 200);
        for (auto &e : entries)
            e = expand(e);
        // Sorting has to wait until the placeholders are expanded, because the order of the CIDs
        // differs from that of their names.
        entries.sort();
        QCOMPARE(pinEntries(answer.body, stream), entries);
        if (entries.isEmpty() && !stream)
            QCOMPARE(answer.body, QByteArray("{}\n"));
    }

    void addSwitches_data()
    {
        QTest::addColumn<QStringList>("env");
        // False means that the connection ends without an HTTP answer; the columns after it are
        // then not checked.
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
        // "wrong" is a marker and not the expected text: the test then wants a line that has a CID
        // but differs from the right one.
        QTest::newRow("wrong-cid") << QStringList{"FAKE_KUBO_ADD_MODE=wrong-cid"} << true << 200
                                   << QByteArray("wrong") << 1;
        QTest::newRow("extra-lines") << QStringList{"FAKE_KUBO_ADD_MODE=extra-lines"} << true << 200 << right << 2;
        QTest::newRow("empty") << QStringList{"FAKE_KUBO_ADD_MODE=empty"} << true << 200 << QByteArray() << 0;
        QTest::newRow("drop") << QStringList{"FAKE_KUBO_ADD_MODE=drop"} << false << 0 << QByteArray() << 0;
        // The delay of 300 ms is far below the limits in kLimits, so the answer still has to
        // arrive, complete and correct.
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
        // A line break at the end leaves an empty last piece: "a\nb\n" splits into three. Without
        // the empty pieces the size is the number of lines sent, and 0 for an empty body.
        auto body = r.body.split('\n');
        body.removeAll(QByteArray());
        QCOMPARE(body.size(), lines);
        const QByteArray rightLine = R"({"Hash":"bafkreif2pall7dybz7vecqka3zo24irdwabwdi4wc55jznaq75q7eaavvu","Name":"a.png","Size":"3"})";
        // An empty expectation stands for the right line only when a line is due. In the "empty"
        // row the count of 0 has already been checked, and first() must not be called on an empty
        // list.
        if (firstLine.isEmpty() && lines > 0)
            QCOMPARE(body.first(), rightLine);
        else if (firstLine == "wrong")
            QVERIFY(body.first() != rightLine && body.first().contains("\"Hash\":\"bafkrei"));
        else if (lines > 0)
            QCOMPARE(body.first(), firstLine);
    }

    void peersSwitch()
    {
        // Only the number of peers is checked, not what each entry holds.
        auto d = daemon({"FAKE_KUBO_PEERS=2"});
        const auto r = post("swarm/peers");
        QCOMPARE(QJsonDocument::fromJson(r.body).object()["Peers"].toArray().size(), 2);
    }
};

// Creates a QCoreApplication, which supplies the event handling that the network and process calls
// need, without requiring a display.
QTEST_GUILESS_MAIN(TestFakeKubo)
#include "tst_fake_kubo.moc"
