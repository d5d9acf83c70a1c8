// The test peers' HTTP server: framing of requests and answers on a real socket.
#include <QTcpSocket>
#include <QtTest>

#include "http_server.h"
#include "support/test_support.h"

using namespace kolvex::peer;
using kolvex::test::waitUntil;

namespace {

// Sends raw bytes and collects everything the server writes back.
struct RawClient {
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;

    explicit RawClient(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(5000);
    }
    void send(const QByteArray &bytes) { socket.write(bytes); }
    bool waitFor(const QByteArray &text) { return waitUntil([&] { return received.contains(text); }, 5000); }
};

}  // namespace

class TestPeerHttp : public QObject {
    Q_OBJECT

private slots:
    void keepAliveAndPipelining()
    {
        HttpServer server;
        int calls = 0;
        server.route("POST", "/echo", [&](const HttpRequest &r) {
            ++calls;
            return HttpResponse::text(r.body + "|" + r.queryValue("arg").toUtf8());
        });
        QVERIFY(server.listen());
        RawClient client(server.port());
        // Two pipelined requests: one with Content-Length, one chunked, on one connection.
        client.send("POST /echo?arg=a%20b HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
                    "POST /echo?arg=c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n");
        QVERIFY(client.waitFor("abcde|c"));
        QCOMPARE(calls, 2);
        QVERIFY(client.received.contains("Content-Length: 9\r\n\r\nhello|a b"));
        QVERIFY(!client.closed);
        // Connection: close is honoured after the answer.
        client.send("POST /echo HTTP/1.1\r\nConnection: close\r\nContent-Length: 1\r\n\r\nz");
        QVERIFY(client.waitFor("z|"));
        QVERIFY(waitUntil([&] { return client.closed; }, 5000));
    }

    void routingAndFallback()
    {
        HttpServer server;
        server.route("GET", "/ipfs/exact", [](const HttpRequest &) { return HttpResponse::text("exact"); });
        server.routePrefix("GET", "/ipfs/", [](const HttpRequest &r) { return HttpResponse::text("p1:" + r.path.toUtf8()); });
        server.routePrefix("GET", "/ipfs/long/", [](const HttpRequest &) { return HttpResponse::text("p2"); });
        QVERIFY(server.listen());
        RawClient client(server.port());
        client.send("GET /ipfs/exact HTTP/1.1\r\n\r\nGET /ipfs/x%2Fy HTTP/1.1\r\n\r\nGET /ipfs/long/z HTTP/1.1\r\n\r\n"
                    "POST /ipfs/exact HTTP/1.1\r\n\r\n");
        QVERIFY(client.waitFor("404 page not found"));
        const auto r = client.received;
        QVERIFY(r.indexOf("\r\n\r\nexact") < r.indexOf("p1:/ipfs/x/y"));
        QVERIFY(r.indexOf("p1:/ipfs/x/y") < r.indexOf("\r\n\r\np2"));
        QVERIFY(r.contains("HTTP/1.1 404 Not Found"));
    }

    void multipart()
    {
        HttpServer server;
        QList<MultipartPart> parts;
        server.route("POST", "/add", [&](const HttpRequest &r) {
            parts = parseMultipart(r).value_or(QList<MultipartPart>{});
            return HttpResponse::json("{}");
        });
        QVERIFY(server.listen());
        // A NUL inside: the length is the literal's own, not counted by hand.
        static const char raw[] = "line1\r\n--not-the-boundary\r\n\0bin";
        const QByteArray payload(raw, sizeof raw - 1);
        QCOMPARE(payload.size(), 31);
        const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                                "Content-Type: application/octet-stream\r\n\r\n" +
                                payload + "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n--XyZ--\r\n";
        RawClient client(server.port());
        client.send("POST /add HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QVERIFY(client.waitFor("{}"));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].name, QByteArray("file"));
        QCOMPARE(parts[0].fileName, QByteArray("a.png"));
        QCOMPARE(parts[0].contentType, QByteArray("application/octet-stream"));
        QCOMPARE(parts[0].data, payload);
        QCOMPARE(parts[1].name, QByteArray("note"));
        QCOMPARE(parts[1].data, QByteArray("hi"));
    }

    void misbehaviour()
    {
        HttpServer server;
        server.route("GET", "/drop", [](const HttpRequest &) { return HttpResponse::dropConnection(); });
        server.route("GET", "/status", [](const HttpRequest &) { return HttpResponse::text("nope", 503); });
        server.route("GET", "/chunked", [](const HttpRequest &) {
            HttpResponse r = HttpResponse::text({});
            r.chunked = true;
            r.chunks = {"ab", "cde"};
            return r;
        });
        server.route("GET", "/truncated", [](const HttpRequest &) {
            HttpResponse r = HttpResponse::bytes("0123456789");
            r.truncateAt = 4;
            return r;
        });
        server.routeAsync("GET", "/later", [](const HttpRequest &, HttpServer::Responder respond) {
            QTimer::singleShot(50, [respond] { respond(HttpResponse::text("late")); });
        });
        QVERIFY(server.listen());

        RawClient a(server.port());
        a.send("GET /status HTTP/1.1\r\n\r\nGET /chunked HTTP/1.1\r\n\r\nGET /later HTTP/1.1\r\n\r\n");
        QVERIFY(a.waitFor("late"));
        QVERIFY(a.received.startsWith("HTTP/1.1 503 Service Unavailable\r\n"));
        QVERIFY(a.received.contains("Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n3\r\ncde\r\n0\r\n\r\n"));

        RawClient b(server.port());
        b.send("GET /truncated HTTP/1.1\r\n\r\n");
        QVERIFY(waitUntil([&] { return b.closed; }, 5000));
        QVERIFY(b.received.contains("Content-Length: 10\r\n"));
        QVERIFY(b.received.endsWith("\r\n\r\n0123"));

        RawClient c(server.port());
        c.send("GET /drop HTTP/1.1\r\n\r\n");
        QVERIFY(waitUntil([&] { return c.closed; }, 5000));
        QVERIFY(c.received.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPeerHttp)
#include "tst_peer_http.moc"
