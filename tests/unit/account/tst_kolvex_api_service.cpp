// KolvexApiService against the platform API peer: the status/body table, the header, the two
// diagnostic lines, and a request that gets no reply.
#include <QtTest>

#include "account/kolvex_api_error.h"
#include "http_server.h"
#include "account/kolvex_api_service.h"
#include "auth_test_helpers.h"
#include "config/deployment_settings.h"
#include "util/logging.h"

using namespace kolvex;
using namespace kolvex::test;

class TstKolvexApiService : public QObject {
    Q_OBJECT

    std::unique_ptr<NodePeer> m_peer;

    void script(int status, const QByteArray &body)
    {
        const nlohmann::json answer = {{"status", status}, {"body", body.toStdString()}};
        QCOMPARE(httpPostJson(m_peer->baseUrl() + "/_control/script", answer).status, 204);
    }
    nlohmann::json recorded() { return jsonOf(httpGet(m_peer->baseUrl() + "/_control/requests")); }

private slots:
    void initTestCase()
    {
        kolvex::installLogHandler();  // the log lines the tests read, as the app prints them
        m_peer = std::make_unique<NodePeer>(QStringLiteral("platform_api/platform_api_peer.mjs"));
    }
    void init() { QCOMPARE(httpPostJson(m_peer->baseUrl() + "/_control/reset", nlohmann::json::object()).status, 204); }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");  // ok:<json> | api:<text form> | type | client
        QTest::newRow("201 is a success") << 201 << QByteArray(R"({"token":"t1","n":2})") << R"(ok:{"n":2,"token":"t1"})";
        QTest::newRow("200 empty body is an empty map") << 200 << QByteArray() << "ok:{}";
        QTest::newRow("299 is a success") << 299 << QByteArray(R"({"a":true})") << R"(ok:{"a":true})";
        QTest::newRow("300 is a failure") << 300 << QByteArray(R"({"a":1})") << "api:KolvexApiError(-1): Unknown error";
        QTest::newRow("199 is a failure") << 199 << QByteArray("{}") << "api:KolvexApiError(-1): Unknown error";
        QTest::newRow("401 with code and message")
            << 401 << QByteArray(R"({"code":401,"message":"Invalid credentials"})")
            << "api:KolvexApiError(401): Invalid credentials";
        QTest::newRow("500 with an empty body") << 500 << QByteArray() << "api:KolvexApiError(-1): Unknown error";
        QTest::newRow("message without code") << 403 << QByteArray(R"({"message":"Suspended"})")
                                              << "api:KolvexApiError(-1): Suspended";
        QTest::newRow("fractional code is truncated") << 422 << QByteArray(R"({"code":422.9,"message":"m"})")
                                                      << "api:KolvexApiError(422): m";
        QTest::newRow("negative fractional code") << 400 << QByteArray(R"({"code":-3.7})")
                                                  << "api:KolvexApiError(-3): Unknown error";
        QTest::newRow("null code and message count as absent") << 400 << QByteArray(R"({"code":null,"message":null})")
                                                               << "api:KolvexApiError(-1): Unknown error";
        QTest::newRow("code that is text") << 401 << QByteArray(R"({"code":"401","message":"x"})") << "type";
        QTest::newRow("code that is a boolean") << 401 << QByteArray(R"({"code":true})") << "type";
        QTest::newRow("message that is not text") << 400 << QByteArray(R"({"code":400,"message":42})") << "type";
        QTest::newRow("error body that is not JSON") << 502 << QByteArray("<html>Bad gateway</html>")
                                                     << "api:KolvexApiError(-1): Unknown error";
        QTest::newRow("error body that is a JSON array") << 500 << QByteArray("[1,2]")
                                                         << "api:KolvexApiError(-1): Unknown error";
        QTest::newRow("success body that is not JSON") << 200 << QByteArray("hello") << "client";
        QTest::newRow("success body that is a JSON array") << 200 << QByteArray("[1]") << "client";
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        script(status, body);
        KolvexApiService api(std::nullopt, m_peer->baseUrl());
        const nlohmann::json request = {{"email", "a@b.test"}};
        try {
            const nlohmann::json reply = wait(api.post(QStringLiteral("/auth/login"), request));
            QCOMPARE(QStringLiteral("ok:") + QString::fromStdString(reply.dump()), outcome);
        } catch (const KolvexApiError &e) {
            QCOMPARE(QStringLiteral("api:") + e.toString(), outcome);
            QCOMPARE(e.message(), e.toString().section(QStringLiteral("): "), 1));
        } catch (const ApiTypeError &) {
            QCOMPARE(QStringLiteral("type"), outcome);
        } catch (const HttpClientError &) {
            QCOMPARE(QStringLiteral("client"), outcome);
        }
    }

    void headerBodyAndDiagnosticLines()
    {
        KolvexApiService api(std::nullopt, m_peer->baseUrl());
        QCOMPARE(api.fandom(), QStringLiteral("kolvex-prod-4b6e"));
        StdoutCapture capture;
        const nlohmann::json request = {{"email", "demo@kolvex.test"}, {"password", "kolvex-demo"}};
        const nlohmann::json reply = wait(api.post(QStringLiteral("/auth/login"), request));
        const QString out = capture.text();

        QVERIFY(reply.contains("token"));
        const QString token = QString::fromStdString(reply["token"].get<std::string>());
        QVERIFY(token.size() > 20);

        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("[KolvexApi] POST %1/auth/login  fandom=kolvex-prod-4b6e").arg(m_peer->baseUrl()));
        QVERIFY2(lines[1].startsWith(QStringLiteral("[KolvexApi] 200 {\"token\":")), qPrintable(lines[1]));
        QVERIFY2(!out.contains(token), "the custom token was written to stdout");
        QVERIFY2(!out.contains(QStringLiteral("kolvex-demo")), "the password was written to stdout");

        const auto requests = recorded();
        QCOMPARE(requests.size(), 1u);
        QCOMPARE(requests[0]["fandom"], "kolvex-prod-4b6e");
        QCOMPARE(requests[0]["contentType"], "application/json");
        QCOMPARE(requests[0]["body"], request);
    }

    void givenFandomIsSent()
    {
        KolvexApiService api(QStringLiteral("whimsy-prod"), m_peer->baseUrl());
        StdoutCapture capture;
        QVERIFY_THROWS_EXCEPTION(KolvexApiError, wait(api.post(QStringLiteral("/auth/login"), nlohmann::json::object())));
        QVERIFY(capture.text().startsWith(QStringLiteral("[KolvexApi] POST %1/auth/login  fandom=whimsy-prod\n").arg(m_peer->baseUrl())));
        QCOMPARE(recorded()[0]["fandom"], "whimsy-prod");
    }

    void defaultsFromDeployment()
    {
        KolvexApiService api;
        QCOMPARE(api.baseUrl(), config::deploymentSettings().platformApiBaseUrl);
        QCOMPARE(api.fandom(), QStringLiteral("kolvex-prod-4b6e"));
    }

    void unreachableApiPassesOnTheClientError()
    {
        KolvexApiService api(std::nullopt, QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        StdoutCapture capture;
        try {
            wait(api.post(QStringLiteral("/auth/login"), nlohmann::json::object()));
            QFAIL("no error");
        } catch (const KolvexApiError &) {
            QFAIL("a request without reply must not become a KolvexApiError");
        } catch (const HttpClientError &e) {
            QCOMPARE(e.networkError(), int(QNetworkReply::ConnectionRefusedError));
        }
        const QStringList lines = capture.text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);  // no second diagnostic line without a reply
        QVERIFY(lines[0].startsWith(QStringLiteral("[KolvexApi] POST ")));
    }

    // A server that accepts and never answers ends the sign-in at the time limit, as a client
    // error with the time-out's kind, not a busy login screen for ever.
    void silentApiTimesOut()
    {
        peer::HttpServer silent;
        silent.route("POST", "/auth/login", [](const peer::HttpRequest &) {
            auto answer = peer::HttpResponse::json(R"({"token":"late"})");
            answer.delayMs = 5000;
            return answer;
        });
        QVERIFY(silent.listen());
        KolvexApiService api(std::nullopt, QStringLiteral("http://127.0.0.1:%1").arg(silent.port()));
        api.setLimits({std::chrono::seconds(2), std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
        try {
            wait(api.post(QStringLiteral("/auth/login"), nlohmann::json::object()));
            QFAIL("no error");
        } catch (const HttpClientError &e) {
            QCOMPARE(e.networkError(), int(QNetworkReply::TimeoutError));
            QVERIFY2(e.message().contains(QStringLiteral("[receive timeout]")), qPrintable(e.message()));
        }
    }

    void passwordInBaseUrlIsNotLogged()
    {
        QUrl base(m_peer->baseUrl());
        base.setUserName(QStringLiteral("ops"));
        base.setPassword(QStringLiteral("s3cret-pw"));
        KolvexApiService api(std::nullopt, base.toString());
        StdoutCapture capture;
        script(200, "{}");
        wait(api.post(QStringLiteral("/auth/login"), nlohmann::json::object()));
        QVERIFY(!capture.text().contains(QStringLiteral("s3cret-pw")));
    }

    void maskedBodyText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("token masked, order kept") << QByteArray(R"({"z":1,"token":"abc","a":2})") << R"({"z":1,"token":"***","a":2})";
        QTest::newRow("nested secrets") << QByteArray(R"({"d":{"idToken":"x","refresh_token":"y","password":"p","ok":"v"}})")
                                        << R"({"d":{"idToken":"***","refresh_token":"***","password":"***","ok":"v"}})";
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("not JSON is not written") << QByteArray("token=abc") << "<9 bytes, not JSON>";
    }

    void maskedBodyText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(kolvex::maskedBodyText(body), text);
    }
};

QTEST_GUILESS_MAIN(TstKolvexApiService)
#include "tst_kolvex_api_service.moc"
