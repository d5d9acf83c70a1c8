// AuthService end to end: the platform API peer mints custom tokens, the Auth emulator takes
// them, the Google OAuth peer plays Google (an HTTP client plays the browser).
#include <QtTest>

#include "account/auth_service.h"
#include "account/kolvex_api_error.h"
#include "account/kolvex_api_service.h"
#include "auth_test_helpers.h"
#include "firebase/auth/firebase_auth.h"
#include "util/logging.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

const FirebaseOptions kOptions{QStringLiteral("AIzaSyTestKey"), QStringLiteral("1:1:ios:1"), QStringLiteral("1"),
                               QStringLiteral("kolvex-prod-4b6e"), QStringLiteral("b"), QStringLiteral("com.test")};
const char *kGoogleClient = "test-client.apps.googleusercontent.com";
const char *kGoogleClientSecret = "test-client-secret";

}  // namespace

class TstAuthService : public QObject {
    Q_OBJECT

    std::unique_ptr<NodePeer> m_api;
    std::unique_ptr<NodePeer> m_google;
    std::unique_ptr<ScopedEnv> m_env;
    QNetworkAccessManager m_browser;

    // One service as start-up builds it, with an in-memory token store and a Google client whose
    // "browser" follows the authorization URL with an HTTP client.
    struct Fixture {
        std::unique_ptr<FirebaseAuth> auth;
        std::unique_ptr<KolvexApiService> api;
        std::unique_ptr<AuthService> service;
        int googleClientsMade = 0;
        QStringList states;  // the state stream as seen by a subscriber
        QObject context;
    };

    std::unique_ptr<Fixture> makeFixture(std::optional<QString> apiBase = {})
    {
        auto f = std::make_unique<Fixture>();
        f->auth = std::make_unique<FirebaseAuth>(kOptions, QStringLiteral("[DEFAULT]"),
                                                 std::make_shared<InMemoryAuthTokenStore>());
        f->api = std::make_unique<KolvexApiService>(std::nullopt, apiBase.value_or(m_api->baseUrl()));
        Fixture *raw = f.get();
        f->service = std::make_unique<AuthService>(f->auth.get(), f->api.get(), [this, raw] {
            ++raw->googleClientsMade;
            GoogleSignInSettings s;
            s.clientId = QString::fromLatin1(kGoogleClient);
            s.clientSecret = QString::fromLatin1(kGoogleClientSecret);
            s.authorizationEndpoint = m_google->baseUrl() + QStringLiteral("/o/oauth2/v2/auth");
            s.tokenEndpoint = m_google->baseUrl() + QStringLiteral("/token");
            s.openBrowser = [this](const QUrl &url) {
                auto *reply = m_browser.get(QNetworkRequest(url));
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
                return true;
            };
            return std::make_unique<GoogleSignIn>(s);
        });
        if (!waitUntil([&] { return raw->service->authStateKnown(); }, 15000))
            qWarning("auth state not known in time");
        f->service->authStateChanges(&f->context, [raw](const std::optional<FirebaseUser> &user) {
            raw->states << (user ? user->uid : QStringLiteral("-"));
        });
        return f;
    }

    void script(int status, const QByteArray &body)
    {
        const nlohmann::json answer = {{"status", status}, {"body", body.toStdString()}};
        QCOMPARE(httpPostJson(m_api->baseUrl() + "/_control/script", answer).status, 204);
    }
    void googleMode(const char *mode)
    {
        const nlohmann::json body = {{"mode", mode}};
        QCOMPARE(httpPostJson(m_google->baseUrl() + "/_control/mode", body).status, 204);
    }
    nlohmann::json apiRequests() { return jsonOf(httpGet(m_api->baseUrl() + "/_control/requests")); }

private slots:
    void initTestCase()
    {
        kolvex::installLogHandler();  // the log lines the tests read, as the app prints them
        const QString host = authEmulatorHost();
        QVERIFY2(!host.isEmpty(), "no Auth emulator address (KOLVEX_AUTH_EMULATOR_FILE)");
        m_env = std::make_unique<ScopedEnv>("FIREBASE_AUTH_EMULATOR_HOST", host.toUtf8());
        m_api = std::make_unique<NodePeer>(QStringLiteral("platform_api/platform_api_peer.mjs"),
                                           QStringList{"--google-client-id", kGoogleClient});
        m_google = std::make_unique<NodePeer>(QStringLiteral("google_oauth/google_oauth_peer.mjs"),
                                              QStringList{"--client-id", kGoogleClient, "--client-secret",
                                                          kGoogleClientSecret});
    }

    void init()
    {
        QCOMPARE(httpPostJson(m_api->baseUrl() + "/_control/reset", nlohmann::json::object()).status, 204);
        googleMode("approve");
    }

    void emailLoginEndToEnd()
    {
        auto f = makeFixture();
        QSignalSpy emailSpy(f->service.get(), &AuthService::emailChanged);
        QSignalSpy stateSpy(f->service.get(), &AuthService::authStateChanged);
        StdoutCapture capture;
        wait(f->service->login(QStringLiteral("demo@kolvex.test"), QStringLiteral("kolvex-demo")));
        const QString out = capture.text();

        QCOMPARE(f->states, (QStringList{"-", "demo-collector"}));  // the uid the platform minted
        QVERIFY(f->service->signedIn());
        QCOMPARE(f->service->uid(), QStringLiteral("demo-collector"));
        QCOMPARE(f->service->email(), QStringLiteral("demo@kolvex.test"));
        QCOMPARE(f->service->property("email").toString(), QStringLiteral("demo@kolvex.test"));
        QCOMPARE(emailSpy.count(), 1);
        QVERIFY(stateSpy.count() >= 1);

        const auto requests = apiRequests();
        QCOMPARE(requests.size(), 1u);
        QCOMPARE(requests[0]["path"], "/auth/login");
        const nlohmann::json expected = {{"email", "demo@kolvex.test"}, {"password", "kolvex-demo"}};
        QCOMPARE(requests[0]["body"], expected);

        QVERIFY2(out.contains(QStringLiteral("[KolvexApi] POST ")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("kolvex-demo")), "password on stdout");
        QVERIFY2(!out.contains(QStringLiteral("eyJ")), "a token (JWT) on stdout");
        const auto idToken = wait(f->auth->getIdToken());
        QVERIFY(idToken && !out.contains(*idToken));
    }

    void refusedLogins_data()
    {
        QTest::addColumn<int>("status");       // 0: no script, the peer's own answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");    // expected error: kind and text
        QTest::newRow("wrong password") << 0 << QByteArray() << "wrong"
                                        << "KolvexApiError(401): Invalid credentials";
        QTest::newRow("success without token") << 200 << QByteArray(R"({"uid":"x"})") << "kolvex-demo"
                                               << "KolvexApiError(-1): No token in response";
        QTest::newRow("null token") << 200 << QByteArray(R"({"token":null})") << "kolvex-demo"
                                    << "KolvexApiError(-1): No token in response";
        QTest::newRow("token that is not text") << 200 << QByteArray(R"({"token":42})") << "kolvex-demo" << "type";
        QTest::newRow("500 empty") << 500 << QByteArray() << "kolvex-demo" << "KolvexApiError(-1): Unknown error";
        QTest::newRow("refused custom token") << 200 << QByteArray(R"({"token":"forged"})") << "kolvex-demo"
                                              << "firebase:invalid-custom-token";
    }

    void refusedLogins()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, password);
        QFETCH(QString, error);
        auto f = makeFixture();
        if (status)
            script(status, body);
        StdoutCapture capture;
        QString got;
        try {
            wait(f->service->login(QStringLiteral("demo@kolvex.test"), password));
            got = QStringLiteral("no error");
        } catch (const KolvexApiError &e) {
            got = e.toString();
        } catch (const ApiTypeError &) {
            got = QStringLiteral("type");
        } catch (const FirebaseAuthException &e) {
            got = QStringLiteral("firebase:") + e.code();
        }
        QCOMPARE(got, error);
        QVERIFY(!f->service->signedIn());
        QCOMPARE(f->states, QStringList{"-"});
        QVERIFY(!f->service->email().has_value());  // a failed login leaves email as it was
        QVERIFY(!capture.text().contains(password));
    }

    void unreachableApi()
    {
        auto f = makeFixture(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        QVERIFY_THROWS_EXCEPTION(HttpClientError,
                                 wait(f->service->login(QStringLiteral("demo@kolvex.test"), QStringLiteral("kolvex-demo"))));
        QVERIFY(!f->service->signedIn());
    }

    void googleApprove()
    {
        auto f = makeFixture();
        QCOMPARE(f->googleClientsMade, 0);  // made on first use
        StdoutCapture capture;
        QVERIFY(wait(f->service->loginGoogle()));
        const QString out = capture.text();
        QCOMPARE(f->states, (QStringList{"-", "google-collector"}));
        QVERIFY(!f->service->email().has_value());  // not set by a Google sign-in
        QCOMPARE(f->googleClientsMade, 1);

        const auto requests = apiRequests();
        QCOMPARE(requests.size(), 1u);
        QCOMPARE(requests[0]["path"], "/auth/google");
        QVERIFY(requests[0]["body"]["createIfNeeded"].is_boolean());
        QCOMPARE(requests[0]["body"]["createIfNeeded"], false);
        QVERIFY(requests[0]["body"]["identityToken"].is_string());
        QVERIFY2(!out.contains(QStringLiteral("eyJ")), "a token (JWT) on stdout");
    }

    void googleCancelAndFailures_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("denied consent") << QByteArray("deny") << "false";
        QTest::newRow("no ID token") << QByteArray("no_id_token") << "KolvexApiError(-1): Google sign-in failed: no ID token";
        QTest::newRow("wrong state") << QByteArray("wrong_state") << "google";
    }

    void googleCancelAndFailures()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, outcome);
        googleMode(mode.constData());
        auto f = makeFixture();
        QString got;
        try {
            got = wait(f->service->loginGoogle()) ? QStringLiteral("true") : QStringLiteral("false");
        } catch (const KolvexApiError &e) {
            got = e.toString();
        } catch (const GoogleSignInError &) {
            got = QStringLiteral("google");
        }
        QCOMPARE(got, outcome);
        QCOMPARE(apiRequests().size(), 0u);  // nothing sent to the platform
        QCOMPARE(f->states, QStringList{"-"});
    }

    void appCancelOfGoogleSignIn()
    {
        auto f = makeFixture();
        f->service->cancelGoogleSignIn();  // nothing under way: no effect, no client made
        QCOMPARE(f->googleClientsMade, 0);
        // A service whose "browser" never answers; the app cancels the flow once the browser is open.
        AuthService *service = nullptr;
        AuthService idle(f->auth.get(), f->api.get(), [&service] {
            GoogleSignInSettings s;
            s.clientId = QStringLiteral("x");
            s.authorizationEndpoint = QStringLiteral("http://127.0.0.1:1/auth");
            s.tokenEndpoint = QStringLiteral("http://127.0.0.1:1/token");
            s.openBrowser = [&service](const QUrl &) {
                QTimer::singleShot(0, service, [&service] { service->cancelGoogleSignIn(); });
                return true;
            };
            return std::make_unique<GoogleSignIn>(s);
        });
        service = &idle;
        QVERIFY(!wait(idle.loginGoogle()));
        QCOMPARE(apiRequests().size(), 0u);
        QVERIFY(!f->auth->currentUser());
        QCOMPARE(f->states, QStringList{"-"});
    }

    void logoutKeepsEmail()
    {
        auto f = makeFixture();
        wait(f->service->login(QStringLiteral("collector@kolvex.test"), QStringLiteral("pins-and-sets")));
        QCOMPARE(f->service->uid(), QStringLiteral("collector-0002"));
        wait(f->service->logout());
        QVERIFY(!f->service->signedIn());
        QCOMPARE(f->service->email(), QStringLiteral("collector@kolvex.test"));
        QCOMPARE(f->googleClientsMade, 1);  // logout signs out of Google too, creating the client
        QVERIFY(wait(f->service->loginGoogle()));
        QCOMPARE(f->service->uid(), QStringLiteral("google-collector"));
        QCOMPARE(f->service->email(), QStringLiteral("collector@kolvex.test"));
        QCOMPARE(f->googleClientsMade, 1);
        QCOMPARE(f->states, (QStringList{"-", "collector-0002", "-", "google-collector"}));
    }

    // The label the screens show names the account signed in now, whichever way it signed in;
    // email keeps its own rule (the last email-and-password address of the run).
    void accountLabelFollowsTheSignedInAccount()
    {
        auto f = makeFixture();
        QSignalSpy labelSpy(f->service.get(), &AuthService::accountLabelChanged);
        QCOMPARE(f->service->accountLabel(), QString());
        wait(f->service->login(QStringLiteral("collector@kolvex.test"), QStringLiteral("pins-and-sets")));
        QCOMPARE(f->service->property("accountLabel").toString(), QStringLiteral("collector@kolvex.test"));
        wait(f->service->logout());
        QCOMPARE(f->service->accountLabel(), QString());
        QVERIFY(wait(f->service->loginGoogle()));
        QCOMPARE(f->service->accountLabel(), QStringLiteral("collector@gmail.test"));  // the ID token's
        QCOMPARE(f->service->email(), QStringLiteral("collector@kolvex.test"));
        QCOMPARE(labelSpy.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TstAuthService)
#include "tst_auth_service.moc"
