/*
 * Feeds literal endpoints, JSON bodies, header values, addresses and pin rows to the replication
 * code's parsing and decision functions, without opening a connection. A service's body goes
 * either to a reader, which returns pins or throws PinningServiceError, or together with its HTTP
 * status to failureOfAnswer, which returns that same error type. The later slots cover decisions:
 * which addresses are offered as origins, how long to wait before the next check, and which pins
 * to add or drop. In the tables an empty URL means refused and -1 means no waiting time. The slots
 * share no state, so one can be run alone.
 */
#include <QtTest>

#include "replication/pinning_service_api.h"
#include "replication/replication_policy.h"

using namespace kolvex;

// The gateway's pure parts: the endpoint a user types, the answers of services as they were
// recorded (mock-ipfs-pinning-service 0.4.2, our double, an IPFS Cluster's pinning-service
// endpoint), their error bodies, and the replication rules.
namespace {

const QByteArray kMockAdd =
    R"({"requestid":"req-1","status":"queued","created":"2026-12-15T23:54:11.427Z","pin":{"cid":"bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy","name":"x","origins":[],"meta":{"app":"k"}},"delegates":["/ip4/203.0.113.42/tcp/4001/p2p/QmaCpDMGvV2BGHeYERUEnRQAwe3N8SzbUtfsmvsqQLuvuJ"]})";
// Here origins, meta and delegates are null where a list or an object could stand, and the request
// id equals the CID. A reader that insists on an object for meta would fail on this answer.
const QByteArray kClusterStatus =
    R"({"requestid":"bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy","status":"pinned","created":"2026-12-15T23:54:11Z","pin":{"cid":"bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy","name":"a","origins":null,"meta":null},"delegates":null,"info":{"source":"IPFS cluster API","warning1":"CID used for requestID. Conflicts possible"}})";

}  // namespace

class TstPinningServiceAnswers : public QObject {
    Q_OBJECT

private slots:
    void endpoints_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("url");  // empty: refused
        QTest::newRow("https as typed") << "https://pin.example/api/v1" << "https://pin.example/api/v1";
        QTest::newRow("trailing slash") << "https://pin.example/api/v1/" << "https://pin.example/api/v1";
        QTest::newRow("pasted /pins") << "https://pin.example/api/v1/pins" << "https://pin.example/api/v1";
        QTest::newRow("pasted /pins/") << " https://pin.example/pins/ " << "https://pin.example";
        QTest::newRow("http on loopback") << "http://127.0.0.1:9097" << "http://127.0.0.1:9097";
        QTest::newRow("http on localhost") << "http://localhost:9097/pins" << "http://localhost:9097";
        QTest::newRow("http on ::1") << "http://[::1]:9097" << "http://[::1]:9097";
        QTest::newRow("http on the LAN") << "http://192.168.1.20:9097" << "";
        QTest::newRow("http elsewhere") << "http://pin.example" << "";
        QTest::newRow("host named like loopback") << "http://127.0.0.1.example.com" << "";
        QTest::newRow("ftp") << "ftp://pin.example" << "";
        QTest::newRow("no scheme") << "pin.example/api" << "";
        // Blanks are trimmed first, so this counts as empty input.
        QTest::newRow("empty") << "   " << "";
        QTest::newRow("credentials") << "https://user:pw@pin.example" << "";
        QTest::newRow("query") << "https://pin.example/?key=1" << "";
    }
    void endpoints()
    {
        QFETCH(QString, typed);
        QFETCH(QString, url);
        const EndpointCheck check = normaliseEndpoint(typed);
        QCOMPARE(check.url.toString(), url);
        // A refusal leaves the URL empty and brings an error text; an accepted endpoint has a URL.
        QCOMPARE(check.ok(), !url.isEmpty());
        if (!check.ok())
            QVERIFY(!check.error.isEmpty());
    }

    void pinAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("requestId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("metaApp");
        QTest::newRow("mock") << kMockAdd << "req-1" << "queued" << "k";
        QTest::newRow("cluster (nulls, request id = CID)")
            << kClusterStatus << "bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy" << "pinned" << "";
    }
    void pinAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, requestId);
        QFETCH(QString, status);
        QFETCH(QString, metaApp);
        const RemotePin pin = remotePinOfJson(body);
        QCOMPARE(pin.requestId, requestId);
        // Comparing by name checks two mappings at once, from JSON text to the enum and back to
        // text.
        QCOMPARE(remoteStatusName(pin.status), status);
        QCOMPARE(pin.cid, QStringLiteral("bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa4s52zy"));
        // A key that is not there reads as an empty string, which is what the cluster row with its
        // null meta expects.
        QCOMPARE(pin.meta.value("app"), metaApp);
    }

    void failedPinCarriesItsReason()
    {
        // This pin has no name, origins or meta, so those fields must stay optional for the
        // reader. The reason comes from status_details inside info.
        const RemotePin pin = remotePinOfJson(
            R"({"requestid":"r","status":"failed","created":"2026-01-01T00:00:00Z","pin":{"cid":"bafyx"},"delegates":["/dnsaddr/x"],"info":{"status_details":"DAG too big"}})");
        QCOMPARE(pin.status, RemoteStatus::failed);
        QCOMPARE(pin.statusDetails, QStringLiteral("DAG too big"));
    }

    // The rows work inwards: text that is not JSON, the wrong outer type, the list's own fields,
    // then the fields of one result and of its pin. The quoted name in "says" makes sure that the
    // error points at the field that is broken.
    void brokenAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("says");
        QTest::newRow("html") << QByteArray("<!doctype html><html>Welcome</html>") << "not JSON";
        QTest::newRow("array") << QByteArray("[]") << "not a JSON object";
        QTest::newRow("no count") << QByteArray(R"({"results":[]})") << "\"count\"";
        QTest::newRow("count as text") << QByteArray(R"({"count":"many","results":[]})") << "\"count\"";
        QTest::newRow("results not a list") << QByteArray(R"({"count":1,"results":{}})") << "\"results\"";
        QTest::newRow("result without requestid")
            << QByteArray(R"({"count":1,"results":[{"status":"pinned","pin":{"cid":"b"}}]})") << "\"requestid\"";
        QTest::newRow("unknown status")
            << QByteArray(R"({"count":1,"results":[{"requestid":"r","status":"done","pin":{"cid":"b"}}]})") << "\"status\"";
        QTest::newRow("pin not an object")
            << QByteArray(R"({"count":1,"results":[{"requestid":"r","status":"pinned","pin":[]}]})") << "\"pin\"";
        QTest::newRow("cid a number")
            << QByteArray(R"({"count":1,"results":[{"requestid":"r","status":"pinned","pin":{"cid":7}}]})") << "\"cid\"";
    }
    void brokenAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, says);
        try {
            // The reader has to throw on these bodies; returning a partly filled list would hide
            // the fault from the caller.
            remotePinListOfJson(body);
            QFAIL("a broken answer was read");
        } catch (const PinningServiceError &e) {
            QCOMPARE(e.kind(), PinningServiceError::Kind::badAnswer);
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
            // An unreadable answer must count as transient, whichever field broke it.
            QVERIFY(e.transient());
        }
    }

    void listAnswerKeepsTheTotal()
    {
        const RemotePinList list = remotePinListOfJson("{\"count\":1200,\"results\":[" + kMockAdd + "]}");
        // The count is the service's own total and may be far above the number of results in this
        // answer. It must not be replaced by the size of the list, which is 1 here.
        QCOMPARE(list.count, 1200);
        QCOMPARE(list.results.size(), 1);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        // The kind travels as an int, so the enum needs no registration as a column type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        QTest::addColumn<int>("retrySeconds");  // -1: none
        using K = PinningServiceError::Kind;
        QTest::newRow("mock 401") << 401 << QByteArray(R"({"error":{"reason":"access token is invalid","details":""}})")
                                  << QByteArray() << int(K::unauthorized) << "401: access token is invalid" << -1;
        QTest::newRow("403") << 403 << QByteArray() << QByteArray() << int(K::unauthorized) << "answered 403" << -1;
        // 429 and 503 are both "busy". The waiting time is set when the header is present and
        // stays absent otherwise.
        QTest::newRow("429 with Retry-After") << 429 << QByteArray(R"({"error":{"reason":"RATE_LIMITED"}})")
                                              << QByteArray("7") << int(K::busy) << "RATE_LIMITED" << 7;
        QTest::newRow("503 without") << 503 << QByteArray("busy") << QByteArray() << int(K::busy) << "503" << -1;
        // The reason and the details are joined with a colon, after the status.
        QTest::newRow("500") << 500 << QByteArray(R"({"error":{"reason":"INTERNAL_SERVER_ERROR","details":"db down"}})")
                             << QByteArray() << int(K::serverFault) << "INTERNAL_SERVER_ERROR: db down" << -1;
        // The body is not the expected JSON, so the message has to make do with the status. The
        // '<' check in failures() keeps the page's markup out of it.
        QTest::newRow("404 html") << 404 << QByteArray("<html>Not here</html>") << QByteArray() << int(K::notFound)
                                  << "404" << -1;
        QTest::newRow("INVALID_ORIGINS") << 400
                                         << QByteArray(R"({"error":{"reason":"INVALID_ORIGINS","details":"private"}})")
                                         << QByteArray() << int(K::rejected) << "INVALID_ORIGINS: private" << -1;
        // The service's words are escaped before they enter the message: "<b>" becomes "&lt;b&gt;"
        // and a lone "&" becomes "&amp;".
        QTest::newRow("markup escaped") << 400
                                        << QByteArray(R"({"error":{"reason":"BAD","details":"<b>x</b> & <img src=y>"}})")
                                        << QByteArray() << int(K::rejected) << "&lt;b&gt;x&lt;/b&gt; &amp; &lt;img" << -1;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, kind);
        QFETCH(QString, says);
        QFETCH(int, retrySeconds);
        // A hand-made response stands in for the transport, with the outcome set to answered
        // because the HTTP status has meaning only then.
        net::Response response;
        response.outcome = net::Outcome::answered;
        response.status = status;
        response.body = body;
        response.retryAfter = retryAfter;
        const PinningServiceError error = failureOfAnswer(response);
        QCOMPARE(int(error.kind()), kind);
        QVERIFY2(error.message().contains(says), qPrintable(error.message()));
        QVERIFY2(!error.message().contains(u'<'), qPrintable(error.message()));
        // -1 cannot be mistaken for a real waiting time, since a negative header value is refused,
        // as the retryAfter rows show.
        QCOMPARE(error.details().retryAfter ? int(error.details().retryAfter->count()) : -1, retrySeconds);
        // Taken from the body, so the INVALID_ORIGINS row must give true and the others false
        // without a column of their own.
        QCOMPARE(error.originsComplaint(), body.contains("INVALID_ORIGINS"));
    }

    void serviceWordsAreCutAndCleaned()
    {
        const QString longWords = QString(1000, u'x');
        const QString shown = shownServiceText(longWords);
        // The ellipsis counts towards this limit: 1000 letters come out at exactly
        // kShownReasonChars, the last of them the ellipsis. recordedFailureText differs, as it
        // adds the ellipsis beyond its limit.
        QCOMPARE(shown.size(), PinningServiceApi::kShownReasonChars);
        QVERIFY(shown.endsWith(u'…'));
        // The line feed and the tab become spaces, so the words stay apart, and the control
        // character at the end disappears.
        QCOMPARE(shownServiceText(QStringLiteral("line\none\ttwo\x01")), QStringLiteral("line one two"));
    }

    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("seconds");  // -1: none
        QTest::newRow("seconds") << QByteArray("120") << 120;
        QTest::newRow("blanks") << QByteArray(" 3 ") << 3;
        QTest::newRow("absent") << QByteArray() << -1;
        QTest::newRow("garbage") << QByteArray("soon") << -1;
        QTest::newRow("negative") << QByteArray("-5") << -1;
        // A date that has passed means no more waiting, so the result is 0, neither negative nor
        // absent. The fixed date stays in the past whenever the test runs.
        QTest::newRow("date in the past") << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT") << 0;
    }
    void retryAfter()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, seconds);
        const auto value = retryAfterOf(header);
        QCOMPARE(value ? int(value->count()) : -1, seconds);
    }

    void origins_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("origins");
        const QString p = QStringLiteral("/p2p/12D3KooWNode");
        QTest::newRow("public kept, private out")
            << QStringList{"/ip4/127.0.0.1/tcp/4001" + p, "/ip4/10.1.2.3/tcp/4001" + p, "/ip4/172.16.0.9/tcp/4001" + p,
                           "/ip4/172.32.0.9/tcp/4001" + p, "/ip4/192.168.1.2/udp/4001/quic-v1" + p,
                           "/ip4/169.254.3.3/tcp/4001" + p, "/ip4/100.64.0.1/tcp/4001" + p, "/ip4/100.128.0.1/tcp/4001" + p,
                           "/ip6/::1/tcp/4001" + p, "/ip6/fe80::1/tcp/4001" + p, "/ip6/fd00::5/tcp/4001" + p,
                           "/ip6/2001:db8::7/tcp/4001" + p, "/ip4/203.0.113.5/tcp/4001" + p}
            << QStringList{"/ip4/172.32.0.9/tcp/4001" + p, "/ip4/100.128.0.1/tcp/4001" + p,
                           "/ip6/2001:db8::7/tcp/4001" + p, "/ip4/203.0.113.5/tcp/4001" + p};
        // Four addresses shrink to one: localhost is dropped by name, the public IPv4 address
        // because it lacks the /p2p part, and the last because it repeats the first.
        QTest::newRow("names kept, localhost out, no peer id out, duplicates once")
            << QStringList{"/dns4/node.example/tcp/4001" + p, "/dns4/localhost/tcp/4001" + p, "/ip4/203.0.113.5/tcp/4001",
                           "/dns4/node.example/tcp/4001" + p}
            << QStringList{"/dns4/node.example/tcp/4001" + p};
    }
    void origins()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, origins);
        // Lists are compared in order, so the kept addresses must stay in the order they came in.
        QCOMPARE(publicOrigins(addresses), origins);
    }

    void checksThinOutWhileNothingChanges()
    {
        PollPolicy policy;
        // The second argument is 0 at the start and grows while the status stays the same, so 0
        // gives the first delay of that status.
        QCOMPARE(nextCheckDelay(RemoteStatus::queued, 0, policy), policy.pendingFirst);
        QVERIFY(nextCheckDelay(RemoteStatus::pinning, 3, policy) > nextCheckDelay(RemoteStatus::pinning, 2, policy));
        // A count of 40 must land exactly on the cap. Growth that is not limited in time could
        // overflow here and give a short or negative delay.
        QCOMPARE(nextCheckDelay(RemoteStatus::pinning, 40, policy), policy.pendingMax);
        QCOMPARE(nextCheckDelay(RemoteStatus::pinned, 0, policy), policy.pinnedFirst);
        // Three steps of doubling: 2 * 2 * 2 = 8 times the first delay. This also needs pinnedMax
        // to be no smaller than that.
        QCOMPARE(nextCheckDelay(RemoteStatus::pinned, 3, policy), policy.pinnedFirst * 8);
        QCOMPARE(nextCheckDelay(RemoteStatus::pinned, 40, policy), policy.pinnedMax);
        // Backing off: doubling, capped, jittered between half and one and a half.
        QCOMPARE(backoffDelay(1, 0.5, policy), policy.backoffBase);
        // Attempts count from 1, so the third waits base * 2 * 2. The 0.5 is the middle of the
        // random range and gives a factor of exactly 1, which makes the result predictable.
        QCOMPARE(backoffDelay(3, 0.5, policy), policy.backoffBase * 4);
        QCOMPARE(backoffDelay(30, 0.5, policy), policy.backoffMax);
        // The lowest random value gives the factor one half.
        QCOMPARE(backoffDelay(1, 0.0, policy), policy.backoffBase / 2);
    }

    void reconcileCollectionWithTable()
    {
        // Both helpers build the URL from the id, so an asset and a row with the same id differ in
        // nothing but their CID when a test wants a change.
        auto asset = [](QString id, QString cid) {
            return ReplicaAsset{id, QStringLiteral("https://cdn/") + id, cid, QStringLiteral("f"), id};
        };
        auto row = [](QString id, QString cid) {
            RemotePinRow r;
            r.serviceId = QStringLiteral("s");
            r.nftId = id;
            r.assetUrl = QStringLiteral("https://cdn/") + id;
            r.cid = cid;
            r.requestId = QStringLiteral("req-") + id;
            return r;
        };
        QHash<QString, RemotePinRow> rows;
        for (const RemotePinRow &r : {row("kept", "c1"), row("gone", "c2"), row("changed", "c3")})
            rows.insert(r.pinKey(), r);
        // "kept" has the same CID on both sides and needs nothing. "changed" moves from c3 to c9,
        // so it lands in both lists, the old pin leaving and the new one added. "gone" is no
        // longer among the assets. "new" is given twice but added once, and "nocid" is skipped
        // because there is nothing to pin without a CID.
        const ReconcilePlan plan = reconcile(QStringLiteral("s"),
                                             {asset("kept", "c1"), asset("changed", "c9"), asset("new", "c4"),
                                              asset("nocid", ""), asset("new", "c4")},
                                             rows);
        QStringList added, leaving;
        for (const auto &r : plan.added)
            added.append(r.nftId + u'=' + r.cid);
        for (const auto &r : plan.leaving)
            leaving.append(r.nftId + u'=' + r.cid);
        // The existing rows come from a QHash, whose order is not fixed, so this list is sorted
        // before comparing. The added list is left unsorted and has to follow the order of the
        // assets.
        leaving.sort();
        QCOMPARE(added, QStringList({"changed=c9", "new=c4"}));
        QCOMPARE(leaving, QStringList({"changed=c3", "gone=c2"}));
    }
};

QTEST_GUILESS_MAIN(TstPinningServiceAnswers)
#include "tst_pinning_service_answers.moc"
