// fake-cdn's pictures mode: real, decodable PNGs drawn from the path alone, with the request
// switches still in force; and the default mode's undecodable bytes left as they were.
#include <QtTest>

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSet>
#include <QTcpSocket>

#include <memory>

#include "support/pin_peers.h"
#include "support/test_support.h"

using namespace kolvex::test;

namespace {

// Exercises the fake CDN server over real HTTP on the loopback. Each test starts its own CdnPeer
// and checks that it is ready before asking it for anything. Most requests go through get(), which
// turns a finished reply into a plain Answer, so tests compare values and never handle a live
// reply. The stall test speaks HTTP over a bare socket instead, because it has to look at a
// response that never finishes. Table-driven tests take their rows from the _data slot of the same
// name.
struct Answer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Stays 0 when no HTTP status line arrived, since an unset attribute converts to 0.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray contentRange;
    QByteArray location;
    QByteArray transferEncoding;
};

// Blocks the caller while waitUntil waits for the reply, up to 10 s. Each call builds its own
// manager, so no connection or cookie carries over from one request to the next.
Answer get(const QString &url, const QByteArray &range = {})
{
    QNetworkAccessManager nam;
    // A proxy configured on the machine must not come between the test and the local server.
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url)};
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    // Qt 6 follows redirects by default; handling them manually keeps the 302 and its Location
    // visible to the caller.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Declared after nam, so the reply is destroyed first, while the manager that is its parent
    // still exists.
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    waitUntil([&] { return reply->isFinished(); }, 10000);
    Answer a;
    a.error = reply->error();
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.contentType = reply->rawHeader("Content-Type");
    a.contentRange = reply->rawHeader("Content-Range");
    a.location = reply->rawHeader("Location");
    a.transferEncoding = reply->rawHeader("Transfer-Encoding");
    return a;
}

// Samples every fourth pixel in both directions: a 256x256 picture gives 64 x 64 = 4096 samples.
// The result is therefore a lower bound on the colours in the image.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

}  // namespace

class TestFakeCdn : public QObject {
    Q_OBJECT

private slots:
    // The mode can be switched on by argument or by environment variable; both rows must pass the
    // same checks.
    void picturesDecodeAndFollowThePath_data()
    {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--pictures") << QStringList() << QStringList{"--pictures"};
        QTest::newRow("FAKE_CDN_PICTURES=1") << QStringList{"FAKE_CDN_PICTURES=1"} << QStringList();
    }

    void picturesDecodeAndFollowThePath()
    {
        QFETCH(QStringList, env);
        QFETCH(QStringList, args);
        CdnPeer cdn(env, args);
        QVERIFY(cdn.ready());

        const QStringList paths{"/sets/s1/front.png", "/sets/s1/back.png", "/sets/s2/front.png", "/a/b.jpg",
                                "/x"};
        QSet<QByteArray> bodies;
        QList<QImage> images;
        for (const QString &path : paths) {
            const Answer a = get(cdn.url(path));
            QCOMPARE(a.status, 200);
            QCOMPARE(a.contentType, QByteArray("image/png"));
            const QImage image = QImage::fromData(a.body, "PNG");
            QVERIFY2(!image.isNull(), qPrintable(path + " does not decode"));
            QCOMPARE(image.size(), QSize(256, 256));
            QVERIFY2(distinctColours(image) > 50, qPrintable(path + " is nearly flat"));
            // The query is no part of the seed, and size= has no say here.
            QCOMPARE(get(cdn.url(path + "?size=100&v=2")).body, a.body);
            QCOMPARE(get(cdn.url(path)).body, a.body);
            bodies.insert(a.body);
            // Different bytes could still decode to the same pixels, so the decoded images are
            // compared as well as the bodies.
            for (const QImage &other : images)
                QVERIFY2(other != image, qPrintable(path + " repeats the picture of another path"));
            images.append(image);
        }
        QCOMPARE(bodies.size(), paths.size());

        // A second server draws the same bytes for a path: they depend on the path alone.
        CdnPeer again(env, args);
        QVERIFY(again.ready());
        QVERIFY(bodies.contains(get(again.url(paths.first())).body));
    }

    void switchesStillApplyToPictures()
    {
        CdnPeer cdn({}, {"--pictures"});
        QVERIFY(cdn.ready());
        const QByteArray whole = get(cdn.url("/p/one.png")).body;
        QVERIFY(!QImage::fromData(whole, "PNG").isNull());
        const QByteArray n = QByteArray::number(whole.size());

        const Answer missing = get(cdn.url("/p/one.png?status=404"));
        QCOMPARE(missing.status, 404);
        // No format is named here, so the error body must not decode as any image type Qt
        // recognises.
        QVERIFY(QImage::fromData(missing.body).isNull());

        const Answer partial = get(cdn.url("/p/one.png?status=206"));
        QCOMPARE(partial.status, 206);
        QCOMPARE(partial.body, whole);
        // The last offset is inclusive: a 1000-byte picture would give "bytes 0-999/1000".
        QCOMPARE(partial.contentRange, "bytes 0-" + QByteArray::number(whole.size() - 1) + "/" + n);

        const Answer moved = get(cdn.url("/p/one.png?redirect=http://127.0.0.1:9/elsewhere.png"));
        QCOMPARE(moved.status, 302);
        QCOMPARE(moved.location, QByteArray("http://127.0.0.1:9/elsewhere.png"));

        const Answer cut = get(cdn.url("/p/one.png?truncate=100"));
        QVERIFY(cut.error != QNetworkReply::NoError);
        // How much of the body is readable once the connection breaks can vary, so only the upper
        // bound is checked.
        QVERIFY(cut.body.size() <= 100);

        QVERIFY(get(cdn.url("/p/one.png?drop=1")).error != QNetworkReply::NoError);
    }

    // Range as a file server answers it: one range of bytes with 206, a range past the end with
    // 416; other forms get the whole body.
    void ranges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        // Both offsets are inclusive and count within a 4096-byte body, whose last byte is 4095.
        QTest::addColumn<int>("first");  // of the part sent; -1 for none
        QTest::addColumn<int>("last");
        QTest::newRow("a-b") << QByteArray("bytes=10-19") << 206 << 10 << 19;
        QTest::newRow("a-") << QByteArray("bytes=4000-") << 206 << 4000 << 4095;
        // A suffix range counts from the end: 4096 - 5 = 4091, so bytes 4091 to 4095 are sent.
        QTest::newRow("last n") << QByteArray("bytes=-5") << 206 << 4091 << 4095;
        QTest::newRow("end past the size") << QByteArray("bytes=4090-9999") << 206 << 4090 << 4095;
        // Offset 4096 is one past the last byte, the smallest start that cannot be satisfied.
        QTest::newRow("start past the size") << QByteArray("bytes=4096-") << 416 << -1 << -1;
        QTest::newRow("two ranges: whole body") << QByteArray("bytes=0-1,5-6") << 200 << 0 << 4095;
        QTest::newRow("not bytes: whole body") << QByteArray("items=0-1") << 200 << 0 << 4095;
    }

    void ranges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(int, first);
        QFETCH(int, last);
        CdnPeer cdn;
        QVERIFY(cdn.ready());
        const QByteArray whole = get(cdn.url("/r/one.png")).body;
        // The offsets in the table hold only for this size, so it is checked before they are used.
        QCOMPARE(whole.size(), 4096);
        const Answer a = get(cdn.url("/r/one.png"), range);
        QCOMPARE(a.status, status);
        // Must return before the slice below, because first and last are -1 in this row.
        if (status == 416) {
            QCOMPARE(a.contentRange, QByteArray("bytes */4096"));
            return;
        }
        // The +1 makes up for the inclusive end: 10-19 compares mid(10, 10), and a whole-body row
        // compares mid(0, 4096).
        QCOMPARE(a.body, whole.mid(first, last - first + 1));
        if (status == 206)
            QCOMPARE(a.contentRange, "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + "/4096");
        else
            QVERIFY(a.contentRange.isEmpty());
    }

    void chunkedBodyIsTheSameBytes()
    {
        CdnPeer cdn;
        QVERIFY(cdn.ready());
        const Answer plain = get(cdn.url("/c/one.png"));
        const Answer chunked = get(cdn.url("/c/one.png?chunked=1"));
        QCOMPARE(chunked.status, 200);
        QCOMPARE(chunked.transferEncoding, QByteArray("chunked"));
        QVERIFY(plain.transferEncoding.isEmpty());
        // Qt removes the chunk framing before readAll, so the two bodies can be compared directly.
        QCOMPARE(chunked.body, plain.body);
    }

    // stallAfter sends the headers and that many body bytes, then nothing while the connection
    // stays open: a server stuck mid-body (bodyDelay holds back the whole body instead).
    void stallsMidBody()
    {
        CdnPeer cdn;
        QVERIFY(cdn.ready());
        const QUrl url(cdn.url("/s/one.png?size=8192&stallAfter=3000"));
        // A raw socket shows the exact byte count and the connection state while the response is
        // still incomplete.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET " + url.path().toUtf8() + '?' + url.query().toUtf8() + " HTTP/1.1\r\nHost: cdn\r\n\r\n");
        QByteArray received;
        qsizetype bodyStart = -1;
        // Each poll appends what has arrived and looks for the blank line ending the headers. The
        // 4 skips that "\r\n\r\n": if it starts at offset 116, the body starts at 120 and the wait
        // ends once 3120 bytes are in. Both variables live outside the lambda because the checks
        // below reuse them.
        QVERIFY(waitUntil([&] {
            received += socket.readAll();
            bodyStart = received.indexOf("\r\n\r\n");
            return bodyStart >= 0 && received.size() - (bodyStart + 4) >= 3000;
        }));
        QVERIFY(received.startsWith("HTTP/1.1 200 "));
        QVERIFY(received.contains("Content-Length: 8192\r\n"));
        // Nothing more comes, and the server does not hang up: the absence of an event, so a window.
        QTest::qWait(500);
        received += socket.readAll();
        // The wait above accepts 3000 bytes or more; this equality is what catches a server that
        // sends too many.
        QCOMPARE(received.size() - (bodyStart + 4), qsizetype(3000));
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    void defaultModeKeepsItsBytes()
    {
        CdnPeer cdn;
        QVERIFY(cdn.ready());
        const Answer a = get(cdn.url("/sets/s1/front.png"));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body.size(), 4096);
        // The body carries the eight-byte PNG signature yet must fail to decode, so it passes a
        // check of the leading bytes only.
        QVERIFY(a.body.startsWith("\x89PNG\r\n\x1a\n"));
        QVERIFY(QImage::fromData(a.body).isNull());
        // Here size= does set the body length, unlike in pictures mode.
        QCOMPARE(get(cdn.url("/sets/s1/front.png?size=5000")).body.size(), 5000);
    }
};

// Runs on a QCoreApplication, which is enough for networking and QImage, so no display is needed.
QTEST_GUILESS_MAIN(TestFakeCdn)

#include "tst_fake_cdn.moc"
