/*
 * Runs PinService end to end against a CDN peer that serves assets and a daemon peer that records
 * what it is sent. A test stores a pending row, asks the service to pin or unpin it, then reads
 * the row back and compares it with the daemon's recorded requests and pins. Outcomes are mostly
 * judged from that row, because a failed pin shows up as a status and an error text there. The CDN
 * peer's behaviour is chosen by the query string of the asset URL, the daemon's by environment
 * strings passed when it is created.
 */
#include <QtTest>

#include <QJsonObject>

#include "test_support.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "support/pin_peers.h"
#include "support/test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using namespace std::chrono_literals;

namespace {

// One owner serves all rows, so within a test the asset URL alone tells rows apart.
const QString kOwner = QStringLiteral("item:i1");

// Leaves status, date and error text at the defaults of Pin, so whatever a test later finds in
// those fields was written by the service.
Pin pendingRow(const QString &url, const QString &cid)
{
    Pin pin;
    pin.nftId = kOwner;
    pin.assetUrl = url;
    pin.cid = cid;
    return pin;
}

// The upsert comes first so that pinAsset has a row to update and the final getOne has one to
// return; its result is dereferenced without a check. The expected CID goes both into the row and
// into the call.
Pin pinOne(PinService &service, const QString &url, const QString &expectedCid)
{
    wait(service.repository.upsert(pendingRow(url, expectedCid)));
    wait(service.pinAsset(kOwner, url, expectedCid));
    return *wait(service.repository.getOne(kOwner, url));
}

// A missing key, a non-string value or a non-object request gives an empty string, so a comparison
// fails instead of crashing.
QString field(const QJsonValue &request, const char *key)
{
    return request.toObject().value(QLatin1String(key)).toString();
}

QJsonArray filesOf(const QJsonValue &request)
{
    return request.toObject().value(QLatin1String("files")).toArray();
}

// Looks at the first uploaded part only, so tests check the size of filesOf as well. With no
// parts, at(0) yields an undefined value, which reads as an empty string or 0.
QJsonValue fileField(const QJsonValue &request, const char *key)
{
    return filesOf(request).at(0).toObject().value(QLatin1String(key));
}

// Searches from the newest request back, since a test may pin several assets and the daemon also
// records other calls. Without an add it returns a null value, for which filesOf is empty.
QJsonValue lastAdd(const KuboPeer &kubo)
{
    const QJsonArray requests = kubo.requests();
    // The signed index lets the loop end below zero; an empty list starts at -1 and is skipped.
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        if (field(requests[i], "path") == u"/api/v0/add")
            return requests[i];
    }
    return {};
}

}  // namespace

// Qt Test runs the private slots as tests and feeds a test from the slot of the same name ending
// in _data. Each test builds its own TempHome, peers and service, so no rows or pins carry over.
// TempHome is created before the database is opened, and the service is declared after the peers
// so that it is destroyed before them.
class TestPinAsset : public QObject {
    Q_OBJECT

private slots:
    void pinsAndKeepsOrReplacesTheCid()
    {
        TempHome home;
        KuboPeer kubo;
        CdnPeer cdn;
        // QVERIFY leaves the test function on failure, so the URLs of peers that did not start are
        // never used.
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());

        // The document gave another CID (say a CIDv0): the daemon's replaces it.
        const QString url = cdn.url(QStringLiteral("/sets/s1/b.png?size=5000&v=2"));
        const Pin first = pinOne(service, url, QStringLiteral("QmOldStyleCid"));
        QCOMPARE(first.status, PinStatus::pinned);
        // A CIDv1 in base32 with the raw codec starts with "bafk", so this value cannot be the
        // "Qm" text passed in.
        QVERIFY2(first.cid.startsWith(u"bafk"), qPrintable(first.cid));
        QVERIFY(first.pinnedAt);
        QVERIFY(!first.errorMessage);
        QVERIFY(kubo.pins().contains(first.cid));
        // The URL went out unchanged; the upload is named after the last path segment.
        QCOMPARE(cdn.requests().value(0), QStringLiteral("GET /sets/s1/b.png?size=5000&v=2"));
        const QJsonValue add = lastAdd(kubo);
        QCOMPARE(filesOf(add).size(), 1);
        QCOMPARE(fileField(add, "name").toString(), QStringLiteral("file"));
        QCOMPARE(fileField(add, "fileName").toString(), QStringLiteral("b.png"));
        // The size=5000 in the query sets how many bytes the CDN serves, so an equal size here
        // means the whole body was passed on.
        QCOMPARE(fileField(add, "size").toInt(), 5000);

        // An equal CID keeps the row's CID and pins again with a new date-time.
        const QString otherUrl = cdn.url(QStringLiteral("/sets/s1/b.png?size=5000&v=3"));  // same bytes
        // The v=3 query makes a different URL and so a separate row, which pendingRow created
        // without a date; the pinnedAt checked below must come from this second pin.
        const Pin second = pinOne(service, otherUrl, first.cid);
        QCOMPARE(second.status, PinStatus::pinned);
        QCOMPARE(second.cid, first.cid);
        QVERIFY(second.pinnedAt);

        // A percent-escaped segment is uploaded decoded.
        const Pin third = pinOne(service, cdn.url(QStringLiteral("/a/hello%20w%C3%B6rld.png")), QString());
        QCOMPARE(third.status, PinStatus::pinned);
        // %20 decodes to a space and %C3%B6 to the two UTF-8 bytes of "ö". The \xB6 escape ends
        // before the "r" because that is not a hex digit.
        QCOMPARE(fileField(lastAdd(kubo), "fileName").toString(), QString::fromUtf8("hello w\xC3\xB6rld.png"));
    }

    // The expected name shows which escapes survive: %22, %0D and %0A stay as written, while %20
    // becomes a space and %2F a slash, so "%20text%2Fhtml" is stored as " text/html".
    void hostileFileNameStaysInItsHeader_data()
    {
        QTest::addColumn<QString>("segment");
        // A null value means the name is not compared; the second row uses that.
        QTest::addColumn<QString>("storedName");
        // Decoded, each segment would close the quoted name, add a header and start a second part.
        QTest::newRow("quote, CR, LF") << QStringLiteral(
            "x.png%22%0D%0AContent-Type:%20text%2Fhtml%0D%0A%0D%0Aevil%0D%0A--kolvex-0%0D%0A"
            "Content-Disposition:%20form-data%0D%0A%0D%0Amore")
                                       << QStringLiteral("x.png%22%0D%0AContent-Type: text/html%0D%0A%0D%0Aevil%0D%0A"
                                                         "--kolvex-0%0D%0AContent-Disposition: form-data%0D%0A%0D%0Amore");
        // With parameters after the quote ("; name=..."); the test daemon splits parameters at
        // every ';' (quoted or not), so only the part count, its name and its size are checked.
        QTest::newRow("with parameters") << QStringLiteral(
            "x.png%22;%20name=%22other%22%0D%0A%0D%0A--kolvex-0%0D%0AContent-Disposition:%20form-data;"
            "%20name=%22file%22;%20filename=%22second.png%22%0D%0A%0D%0Amore") << QString();
    }

    void hostileFileNameStaysInItsHeader()
    {
        QFETCH(QString, segment);
        QFETCH(QString, storedName);
        TempHome home;
        KuboPeer kubo;
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        // The segment is joined in while still escaped. Its %2F therefore does not split the path,
        // and the whole segment up to "?size=300" remains the last one, from which the upload name
        // is taken.
        const Pin pin = pinOne(service, cdn.url(QStringLiteral("/a/") + segment + QStringLiteral("?size=300")), QString());
        QCOMPARE(pin.status, PinStatus::pinned);
        const QJsonValue add = lastAdd(kubo);
        // A name that broke out of its header would show up as a second part, or as a size other
        // than the 300 bytes served, because the leftover text would count as content.
        QCOMPARE(filesOf(add).size(), 1);
        QCOMPARE(fileField(add, "name").toString(), QStringLiteral("file"));
        QCOMPARE(fileField(add, "size").toInt(), 300);
        if (!storedName.isNull())
            QCOMPARE(fileField(add, "fileName").toString(), storedName);
    }

    // Each row sets up one fault and gives the exact stored text as a pattern. daemonAsked tells
    // on which side of the upload the fault lies: download faults must stop the pin before the add
    // call.
    void failures_data()
    {
        QTest::addColumn<QStringList>("kuboEnv");
        QTest::addColumn<QString>("cdnPath");
        QTest::addColumn<int>("receiveMs");
        QTest::addColumn<QString>("expected");  // regular expression over the whole stored text
        QTest::addColumn<bool>("daemonAsked");

        // The port differs from run to run, so it is matched with \d+. Dots and question marks are
        // escaped to match literally.
        const QString addUri = QStringLiteral(", uri=http://127\\.0\\.0\\.1:\\d+/api/v0/add\\?cid-version=1");
        const QString cdnUri = QStringLiteral(", uri=http://127\\.0\\.0\\.1:\\d+/a/b\\.png");
        QTest::newRow("daemon refuses (500)") << QStringList{"FAKE_KUBO_ADD_STATUS=500"} << "/a/b.png" << 120000
                                              << "HttpException \\[bad response\\]: status 500 \\(Internal Server Error\\): fake-kubo: add failed" + addUri
                                              << true;
        // A 2xx status is not reported as a bad response with its URI. The pin code itself turns
        // down the 201, and likewise the CDN's 206 further down.
        QTest::newRow("daemon answers 201") << QStringList{"FAKE_KUBO_ADD_STATUS=201"} << "/a/b.png" << 120000
                                            << "Exception: ipfs add failed \\(201\\)" << true;
        // The daemon waits 5000 ms against a receive limit of 400 ms, so the limit fires long
        // before the answer. The other rows that use 400 work the same way.
        QTest::newRow("daemon times out") << QStringList{"FAKE_KUBO_ADD_DELAY_MS=5000"} << "/a/b.png" << 400
                                          << "HttpException \\[receive timeout\\]: no data received for 400 ms" + addUri
                                          << true;
        QTest::newRow("daemon answers non-JSON") << QStringList{"FAKE_KUBO_ADD_MODE=non-json"} << "/a/b.png" << 120000
                                                 << "\\[json\\.exception\\.parse_error\\.\\d+\\] .*" << true;
        // An empty body reaches the JSON parser too; "end of input" sets this case apart from the
        // malformed body above.
        QTest::newRow("daemon answers nothing") << QStringList{"FAKE_KUBO_ADD_MODE=empty"} << "/a/b.png" << 120000
                                                << "\\[json\\.exception\\.parse_error\\.\\d+\\] .*end of input.*" << true;
        QTest::newRow("daemon answers without Hash") << QStringList{"FAKE_KUBO_ADD_MODE=no-hash"} << "/a/b.png" << 120000
                                                     << "Exception: ipfs add returned empty CID" << true;
        QTest::newRow("daemon drops the connection") << QStringList{"FAKE_KUBO_ADD_MODE=drop"} << "/a/b.png" << 120000
                                                     << "HttpException \\[connection error\\]: .+" + addUri << true;
        QTest::newRow("CDN 404") << QStringList{} << "/a/b.png?status=404" << 120000
                                 << "HttpException \\[bad response\\]: status 404 \\(Not Found\\)" + cdnUri + "\\?status=404"
                                 << false;
        QTest::newRow("CDN 500") << QStringList{} << "/a/b.png?status=500" << 120000
                                 << "HttpException \\[bad response\\]: status 500 .*" << false;
        // A 206 carries only part of a resource, so pinning it would store an incomplete asset.
        QTest::newRow("CDN 206") << QStringList{} << "/a/b.png?status=206" << 120000
                                 << "Exception: CDN download failed \\(206\\)" << false;
        QTest::newRow("CDN slow") << QStringList{} << "/a/b.png?delay=5000" << 400
                                  << "HttpException \\[receive timeout\\]: no data received for 400 ms" + cdnUri + ".*"
                                  << false;
        // The receive limit also applies to a pause inside the body, not just to the wait for the
        // response to begin.
        QTest::newRow("CDN stalls mid-body") << QStringList{} << "/a/b.png?bodyDelay=5000" << 400
                                             << "HttpException \\[receive timeout\\]: .*" << false;
        QTest::newRow("CDN drops the connection") << QStringList{} << "/a/b.png?drop=1" << 120000
                                                  << "HttpException \\[connection error\\]: .+" + cdnUri + ".*" << false;
        QTest::newRow("CDN cuts the body short") << QStringList{} << "/a/b.png?truncate=100" << 120000
                                                 << "HttpException \\[connection error\\]: .+" << false;
        // The status is 200, so the content type alone has to trigger the refusal, even with a
        // charset parameter after it.
        QTest::newRow("CDN answers a web page with 200") << QStringList{} << "/a/b.png?type=text/html;%20charset=utf-8" << 120000
                                                         << "Exception: CDN answered with a web page, not an image" << false;
        // An empty path leaves no last segment to name the upload after, so the pin fails without
        // asking the daemon.
        QTest::newRow("URL without a path segment") << QStringList{} << "" << 120000
                                                    << "Exception: asset URL has no file name: http://.*" << false;
        // The wording inside the brackets is left open. What matters is that the pin fails and
        // that no file content is uploaded.
        QTest::newRow("redirect to a local file") << QStringList{} << "/a/b.png?redirect=file:///etc/hostname" << 120000
                                                  << "HttpException \\[.+\\]: .*" << false;
    }

    // Runs one pin per row and checks three things: the row is marked as failed with its CID
    // intact, the text matches in full, and the add call was made only where the row expects it.
    void failures()
    {
        QFETCH(QStringList, kuboEnv);
        QFETCH(QString, cdnPath);
        QFETCH(int, receiveMs);
        QFETCH(QString, expected);
        QFETCH(bool, daemonAsked);

        TempHome home;
        KuboPeer kubo(kuboEnv);
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        // The third argument limits connecting and stays at 10 s; the fourth limits waiting for
        // data and comes from the row.
        PinService service(*wait(openAppDatabase()), kubo.apiUrl(), 10s, std::chrono::milliseconds(receiveMs));
        const QString url = cdn.url(cdnPath);
        const Pin pin = pinOne(service, url, QStringLiteral("bafkdoc"));
        QCOMPARE(pin.status, PinStatus::error);
        QVERIFY(!pin.pinnedAt);
        // A failed pin must leave the CID from the document in place, since no daemon answer
        // exists to replace it.
        QCOMPARE(pin.cid, QStringLiteral("bafkdoc"));
        const QString text = pin.errorMessage.value_or(QString());
        // anchoredPattern makes the expression cover the whole text, so extra words before or
        // after it fail the test. A missing message becomes an empty string, which none of the
        // patterns accept.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(expected)).match(text).hasMatch(),
                 qPrintable(text));
        QVERIFY(!text.contains(u'\n'));
        bool asked = false;
        for (const auto &r : kubo.requests())
            asked = asked || field(r, "path") == u"/api/v0/add";
        QCOMPARE(asked, daemonAsked);
    }

    // The CDN works throughout the first two blocks, so their errors come from the daemon
    // connection alone. The blocks are scoped so that each service is gone before the next one
    // opens the database.
    void daemonDownOrUnreachable()
    {
        TempHome home;
        CdnPeer cdn;
        QVERIFY(cdn.ready());
        const QString url = cdn.url(QStringLiteral("/a/b.png"));
        {
            const quint16 port = freePort();  // nothing listens there
            PinService service(*wait(openAppDatabase()), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
            const Pin pin = pinOne(service, url, QString());
            QCOMPARE(pin.status, PinStatus::error);
            QCOMPARE(*pin.errorMessage, QStringLiteral("HttpException [connection error]: Connection refused, "
                                                       "uri=http://127.0.0.1:%1/api/v0/add?cid-version=1")
                                            .arg(port));
        }
        {
            StuckListener stuck;
            QVERIFY(stuck.port());
            // With 300 ms to connect and 120 s to receive, only the connect limit can run out in
            // time, and the message must name it rather than the receive timeout.
            PinService service(*wait(openAppDatabase()), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(stuck.port())), 300ms, 120s);
            const Pin pin = pinOne(service, url, QString());
            QCOMPARE(*pin.errorMessage, QStringLiteral("HttpException [connection timeout]: no connection within "
                                                       "300 ms, uri=http://127.0.0.1:%1/api/v0/add?cid-version=1")
                                            .arg(stuck.port()));
        }
        {
            // A document URL that is not http(s) is never read.
            PinService service(*wait(openAppDatabase()));
            const Pin pin = pinOne(service, QStringLiteral("file:///etc/hostname"), QString());
            QVERIFY2(pin.errorMessage->startsWith(u"HttpException [unsupported URL]: "), qPrintable(*pin.errorMessage));
        }
    }

    // The limit is inclusive: with 4096 allowed, a 4096-byte asset is pinned and a 5000-byte one
    // is refused. The message gives the size in KiB, 5000 / 1024 = 4.88.
    void downloadOverTheSizeLimit()
    {
        TempHome home;
        KuboPeer kubo;
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        service.maxDownloadBytes = 4096;
        QCOMPARE(pinOne(service, cdn.url(QStringLiteral("/a/fits.png?size=4096")), QString()).status, PinStatus::pinned);
        const Pin pin = pinOne(service, cdn.url(QStringLiteral("/a/big.png?size=5000")), QString());
        QCOMPARE(pin.status, PinStatus::error);
        QCOMPARE(*pin.errorMessage, QStringLiteral("Exception: CDN download too large (4.88 KiB)"));
        QCOMPARE(kubo.pins().size(), 1);  // the big one never reached the daemon
    }

    void longFailureTextIsCut()
    {
        TempHome home;
        CdnPeer cdn;
        QVERIFY(cdn.ready());
        // No daemon peer is needed, because the 404 ends the pin before anything is uploaded.
        PinService service(*wait(openAppDatabase()));
        const QString url = cdn.url(QStringLiteral("/a/") + QString(400, u'z') + QStringLiteral(".png?status=404"));
        const Pin pin = pinOne(service, url, QString());
        // The 400 letters in the URL push the message past the limit. What is stored is 300
        // characters plus one ellipsis, U+2026, hence 301; the cut falls at the end, so the cause
        // at the start survives.
        QCOMPARE(pin.errorMessage->size(), 301);
        QVERIFY(pin.errorMessage->startsWith(u"HttpException [bad response]: status 404"));
        QCOMPARE(pin.errorMessage->back(), QChar(0x2026));
    }

    // Covers three ways to unpin: without a CID, with one, and with a daemon that cannot be
    // reached. The order matters, because the removal count is taken before the third asset is
    // unpinned.
    void unpin()
    {
        TempHome home;
        KuboPeer kubo;
        CdnPeer cdn;
        QVERIFY(kubo.ready() && cdn.ready());
        PinService service(*wait(openAppDatabase()), kubo.apiUrl());
        const Pin a = pinOne(service, cdn.url(QStringLiteral("/a/1.png")), QString());
        // The two paths must yield different CIDs, or dropping the pin of the first would also
        // drop the second and break the checks below.
        const Pin b = pinOne(service, cdn.url(QStringLiteral("/a/2.png")), QString());
        QVERIFY(kubo.pins().contains(a.cid) && kubo.pins().contains(b.cid));

        // Without a CID only the row changes.
        Pin noCid = b;
        // Only the copy loses its CID, so b can still be compared with the stored row.
        noCid.cid.clear();
        wait(service.unpinAsset(noCid));
        const auto bAfter = wait(service.repository.getOne(b.nftId, b.assetUrl));
        QCOMPARE(bAfter->status, PinStatus::pending);
        QVERIFY(!bAfter->pinnedAt && !bAfter->errorMessage);
        // The empty CID passed in is not written back; the row keeps the one it had.
        QCOMPARE(bAfter->cid, b.cid);

        // With a CID the daemon drops the pin before the row changes.
        wait(service.unpinAsset(a));
        QCOMPARE(wait(service.repository.getOne(a.nftId, a.assetUrl))->status, PinStatus::pending);
        QVERIFY(!kubo.pins().contains(a.cid));
        QVERIFY(kubo.pins().contains(b.cid));
        // Exactly one removal, for the CID of a, also proves that the unpin without a CID sent
        // nothing to the daemon.
        int removals = 0;
        for (const auto &r : kubo.requests()) {
            if (field(r, "path") == u"/api/v0/pin/rm") {
                ++removals;
                QCOMPARE(r.toObject().value("query").toObject().value("arg").toString(), a.cid);
            }
        }
        QCOMPARE(removals, 1);

        // The daemon cannot drop the pin: the caller hears of it, the row stays pinned and says
        // why, and unpinning it again finishes the job. Nothing stays pinned behind a pending row.
        const Pin c = pinOne(service, cdn.url(QStringLiteral("/a/3.png")), QString());
        // This second service opens the same database but points at a port where nothing listens,
        // so the error it stores can be read through the first service.
        PinService offline(*wait(openAppDatabase()), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(freePort())));
        QVERIFY_THROWS_EXCEPTION(AppError, wait(offline.unpinAsset(c)));
        const auto refused = wait(service.repository.getOne(c.nftId, c.assetUrl));
        QCOMPARE(refused->status, PinStatus::pinned);
        QVERIFY2(refused->errorMessage && refused->errorMessage->startsWith(u"Unpin failed: HttpException [connection error]"),
                 qPrintable(refused->errorMessage.value_or(QStringLiteral("(none)"))));
        QVERIFY(kubo.pins().contains(c.cid));
        // Passes the row as read back, with its error text still set; a successful retry must
        // clear that text as well as change the status.
        wait(service.unpinAsset(*refused));
        const auto retried = wait(service.repository.getOne(c.nftId, c.assetUrl));
        QCOMPARE(retried->status, PinStatus::pending);
        QVERIFY(!retried->errorMessage);
        QVERIFY(!kubo.pins().contains(c.cid));
    }
};

// The guiless variant creates a QCoreApplication, which gives the tests an event loop without
// needing a display. The moc include after it is required because a Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestPinAsset)
#include "tst_pin_asset.moc"
