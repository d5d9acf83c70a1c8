/*
 * Checks how downloads from a host are slowed down and sped up again. Answers are made by hand and
 * fed to CdnPacing, which keeps a share, a count of running requests and a pause for each host
 * name. The current time is always passed in, so pauses are tested without waiting. A caller asks
 * mayStart, reports started, and later reports finished with the answer, which is what moves the
 * share and the pause.
 */
#include <QtTest>

#include "pinning/cdn_pacing.h"

using namespace kolvex;
using namespace std::chrono_literals;

namespace {

net::Response answer(int status, QByteArray retryAfter = {})
{
    net::Response r;
    r.outcome = net::Outcome::answered;
    r.status = status;
    r.retryAfter = std::move(retryAfter);
    return r;
}

// Has no status, because no answer came; the outcome alone has to tell the pacing what happened.
net::Response timedOut()
{
    net::Response r;
    r.outcome = net::Outcome::responseTimeout;
    return r;
}

// A fixed moment in UTC, so that the HTTP dates in the table, which are in GMT, differ from it by
// a known amount.
const QDateTime kNow = QDateTime(QDate(2026, 12, 15), QTime(20, 0), Qt::UTC);

}  // namespace

class TstCdnPacing : public QObject {
    Q_OBJECT

private slots:
    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("ms");  // -1: nothing usable
        QTest::newRow("seconds") << QByteArray("2") << qint64(2000);
        QTest::newRow("spaces") << QByteArray(" 3 ") << qint64(3000);
        QTest::newRow("zero") << QByteArray("0") << qint64(0);
        // 86400 seconds would be a whole day; the pause is cut to 60000 ms.
        QTest::newRow("cut to the longest pause") << QByteArray("86400") << qint64(60000);
        // 20:00:07 is seven seconds after kNow, hence 7000 ms. A date already past gives 0, a
        // usable "no wait", unlike the -5 further down, which counts as no value.
        QTest::newRow("date") << QByteArray("Tue, 15 Dec 2026 20:00:07 GMT") << qint64(7000);
        QTest::newRow("date passed") << QByteArray("Tue, 15 Dec 2026 19:59:00 GMT") << qint64(0);
        QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
        QTest::newRow("absent") << QByteArray() << qint64(-1);
        QTest::newRow("garbage") << QByteArray("soon") << qint64(-1);
    }
    void retryAfter()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, ms);
        const auto wait = CdnPacing::retryAfter(value, kNow);
        QCOMPARE(wait ? qint64(wait->count()) : qint64(-1), ms);
    }

    // The share a host gets as its answers come in: halved when it is busy or slow, one back per
    // clean answer, never below one nor above the most.
    void shareFollowsTheAnswers()
    {
        CdnPacing pacing(6);
        const QString host = QStringLiteral("cdn.test");
        QCOMPARE(pacing.limit(host), 6);
        for (int i = 0; i < 6; ++i) {
            QVERIFY(pacing.mayStart(host));
            pacing.started(host);
        }
        QVERIFY(!pacing.mayStart(host));
        // finished() returns true for the busy answers 429 and 503, and false for the timeout, the
        // 200 and the 404 below. The share goes from 6 to 3.
        QVERIFY(pacing.finished(host, answer(429, "2"), kNow));
        QCOMPARE(pacing.limit(host), 3);
        QCOMPARE(pacing.pauseLeft(host, kNow), 2000ms);
        QCOMPARE(pacing.pauseLeft(host, kNow.addMSecs(1500)), 500ms);
        QVERIFY(pacing.finished(host, answer(503), kNow));  // no Retry-After: a second
        // Half of 3, rounded down.
        QCOMPARE(pacing.limit(host), 1);
        QCOMPARE(pacing.pauseLeft(host, kNow), 2000ms);  // the longer pause stays
        // A timeout counts as slow and would halve the share too, but 1 is the floor.
        QVERIFY(!pacing.finished(host, timedOut(), kNow));
        QCOMPARE(pacing.limit(host), 1);
        // Six were started and three have finished. The share of 1 does not stop requests already
        // running; it only keeps new ones back until the count has fallen below it.
        QCOMPARE(pacing.inFlight(host), 3);
        QVERIFY(!pacing.mayStart(host));
        QVERIFY(!pacing.finished(host, answer(200), kNow));
        QCOMPARE(pacing.limit(host), 2);
        // A 404 is an answer about the asset, not about the host's load.
        QVERIFY(!pacing.finished(host, answer(404), kNow));
        QCOMPARE(pacing.limit(host), 2);
        for (int i = 0; i < 10; ++i)
            pacing.finished(host, answer(200), kNow);
        // Four clean answers bring the share from 2 to 6 and the other six leave it there.
        QCOMPARE(pacing.limit(host), 6);
        // Only one request was still running before the loop, so the extra calls to finished must
        // not take the count below zero.
        QCOMPARE(pacing.inFlight(host), 0);
        // Hosts are paced apart.
        QCOMPARE(pacing.limit(QStringLiteral("other.test")), 6);
        QCOMPARE(pacing.pauseLeft(QStringLiteral("other.test"), kNow), 0ms);
    }
};

QTEST_GUILESS_MAIN(TstCdnPacing)
#include "tst_cdn_pacing.moc"
