// The one HTTP layer, against a real server on loopback: what every request carries, how the
// limits count, and what a failure says.
#include <QtTest>

#include "http_server.h"
#include "net/http.h"
#include "net/http_error.h"
#include "support/test_support.h"

using namespace kolvex;
using namespace kolvex::test;
using namespace std::chrono_literals;

namespace {

// A free coroutine: its parameters live in its own frame (a lambda's captures would not).
QCoro::Task<> collect(net::Request request, QList<net::Response> *answers, int *done)
{
    answers->append(co_await net::send(std::move(request)));
    ++*done;
}

}  // namespace

class TestHttp : public QObject {
    Q_OBJECT

    peer::HttpServer m_server;
    QList<peer::HttpRequest> m_seen;

    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.port()).arg(path)); }

private slots:
    void initTestCase()
    {
        m_server.routePrefix("*", "/", [this](const peer::HttpRequest &r) {
            m_seen.append(r);
            if (r.path == u"/slow") {
                auto answer = peer::HttpResponse::text("late\n");
                answer.delayMs = 400;
                return answer;
            }
            if (r.path == u"/big")
                return peer::HttpResponse::bytes(QByteArray(5000, 'x'));
            if (r.path == u"/refuse")
                return peer::HttpResponse::json(R"({"Message":"no browsers here","Code":0,"Type":"error"})", 403);
            return peer::HttpResponse::text("ok\n");
        });
        QVERIFY(m_server.listen());
    }

    void init() { m_seen.clear(); }

    // A real daemon refuses a POST whose User-Agent starts with "Mozilla" (Qt's default).
    void everyRequestNamesTheApp()
    {
        const auto get = wait(net::send(net::Request::get(url("/a"))));
        const auto post = wait(net::send(net::Request::post(url("/b"), "application/json", "{}")));
        QVERIFY(get.succeeded() && post.succeeded());
        QCOMPARE(m_seen.size(), 2);
        for (const auto &request : std::as_const(m_seen)) {
            QCOMPARE(request.header("user-agent"), QByteArray("kolvex-ipfs/" KOLVEX_VERSION));
            QVERIFY(!request.header("user-agent").contains("/kubo/") && !request.header("user-agent").contains("/go-ipfs/"));
        }
        QCOMPARE(m_seen[1].method, QByteArray("POST"));
        QCOMPARE(m_seen[1].header("content-type"), QByteArray("application/json"));
    }

    // Requests beyond the connections Qt opens per host wait in a queue; that wait is not
    // a connection that failed to come up.
    void queuedRequestsAreNotConnectTimeouts()
    {
        const net::Limits limits{150ms, 5s, 5s};
        QList<net::Response> answers;
        int done = 0;
        for (int i = 0; i < 12; ++i)
            collect(net::Request::get(url("/slow")).withLimits(limits), &answers, &done);
        QVERIFY(waitUntil([&] { return done == 12; }, 20000));
        for (const auto &answer : std::as_const(answers))
            QVERIFY2(answer.succeeded(), qPrintable(net::failureText(answer, url("/slow"), limits)));
    }

    void failuresSay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("text");
        const QString uri = QStringLiteral(", uri=http://127.0.0.1:\\d+");
        QTest::newRow("refusal with the server's message") << "/refuse" << qint64(-1) << int(net::Outcome::answered)
                                                          << "HttpException \\[bad response\\]: status 403 \\(Forbidden\\): no browsers here" + uri + "/refuse";
        QTest::newRow("no answer in time") << "/slow" << qint64(-1) << int(net::Outcome::responseTimeout)
                                           << "HttpException \\[receive timeout\\]: no data received for 100 ms" + uri + "/slow";
        QTest::newRow("body over the limit") << "/big" << qint64(4096) << int(net::Outcome::tooLarge)
                                             << "HttpException \\[too large\\]: 5000 bytes announced" + uri + "/big";
        QTest::newRow("not http") << "file:///etc/hostname" << qint64(-1) << int(net::Outcome::unsupportedUrl)
                                  << "HttpException \\[unsupported URL\\]: only http and https URLs are fetched, uri=file:///etc/hostname";
    }

    void failuresSay()
    {
        QFETCH(QString, target);
        QFETCH(qint64, maxBytes);
        QFETCH(int, outcome);
        QFETCH(QString, text);
        const QUrl where = target.startsWith(u'/') ? url(target) : QUrl(target);
        const net::Limits limits{1s, 100ms, 100ms};
        net::Request request = net::Request::get(where).withLimits(limits);
        request.maxBodyBytes = maxBytes;
        const net::Response response = wait(net::send(std::move(request)));
        QCOMPARE(int(response.outcome), outcome);
        QVERIFY(!response.succeeded());
        const QString said = net::failureText(response, where, limits);
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(text)).match(said).hasMatch(), qPrintable(said));
        if (target == u"/refuse")
            QVERIFY_THROWS_EXCEPTION(HttpError, net::successOrThrow(response, where, limits));
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
