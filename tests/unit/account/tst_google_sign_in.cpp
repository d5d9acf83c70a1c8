// GoogleSignIn against the Google OAuth peer, with an HTTP client in place of the browser.
#include <QtTest>

#include "auth_test_helpers.h"
#include "firebase/google/google_sign_in.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

// Follows the authorization URL (and its redirect to the loopback) like a browser would.
class FakeBrowser {
public:
    BrowserOpener opener()
    {
        return [this](const QUrl &url) {
            ++opened;
            QNetworkRequest request(url);
            auto *reply = m_network.get(request);
            QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
                finalStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                finalPage = QString::fromUtf8(reply->readAll());
                reply->deleteLater();
            });
            return true;
        };
    }
    int opened = 0;
    int finalStatus = 0;
    QString finalPage;

private:
    QNetworkAccessManager m_network;
};

}  // namespace

class TstGoogleSignIn : public QObject {
    Q_OBJECT

    std::unique_ptr<NodePeer> m_peer;

    GoogleSignInSettings settings(BrowserOpener opener)
    {
        GoogleSignInSettings s;
        s.clientId = QStringLiteral("test-client.apps.googleusercontent.com");
        s.clientSecret = QStringLiteral("test-client-secret");
        s.authorizationEndpoint = m_peer->baseUrl() + QStringLiteral("/o/oauth2/v2/auth");
        s.tokenEndpoint = m_peer->baseUrl() + QStringLiteral("/token");
        s.openBrowser = std::move(opener);
        return s;
    }
    void setMode(const char *mode)
    {
        const nlohmann::json body = {{"mode", mode}};
        QCOMPARE(httpPostJson(m_peer->baseUrl() + "/_control/mode", body).status, 204);
    }
    nlohmann::json stats() { return jsonOf(httpGet(m_peer->baseUrl() + "/_control/stats")); }

private slots:
    void initTestCase()
    {
        m_peer = std::make_unique<NodePeer>(QStringLiteral("google_oauth/google_oauth_peer.mjs"),
                                            QStringList{"--client-id", "test-client.apps.googleusercontent.com",
                                                        "--client-secret", "test-client-secret"});
    }

    void approve()
    {
        setMode("approve");
        const int tokenRequestsBefore = stats()["tokenRequests"];
        FakeBrowser browser;
        GoogleSignIn google(settings(browser.opener()));
        const auto account = wait(google.signIn());
        QVERIFY(account.has_value());
        QVERIFY(account->authentication.idToken.has_value());
        QCOMPARE(account->id, QStringLiteral("100000000000000000001"));
        QCOMPARE(account->email, QStringLiteral("collector@gmail.test"));
        QVERIFY(!account->authentication.accessToken.isEmpty());
        QVERIFY(google.currentAccount().has_value());
        // The peer answers the token request only when SHA-256(code_verifier) matches the S256 challenge.
        const auto s = stats();
        QCOMPARE(int(s["tokenRequests"]), tokenRequestsBefore + 1);
        const auto &authorization = s["lastAuthorization"];
        QCOMPARE(authorization["scope"], "openid profile email");
        QCOMPARE(authorization["code_challenge_method"], "S256");
        QCOMPARE(authorization["response_type"], "code");
        QVERIFY(QString::fromStdString(authorization["redirect_uri"]).startsWith(QStringLiteral("http://127.0.0.1:")));
        QVERIFY(QString::fromStdString(authorization["code_challenge"]).size() == 43);
        QVERIFY(waitUntil([&] { return browser.finalStatus != 0; }));
        QCOMPARE(browser.finalStatus, 200);
        QVERIFY(browser.finalPage.contains(QStringLiteral("Signed in")));

        wait(google.signOut());
        QVERIFY(!google.currentAccount().has_value());
    }

    // How the flow ends for each way the consent screen and the token endpoint may answer.
    void peerAnswers_data()
    {
        QTest::addColumn<QByteArray>("mode");        // the OAuth peer's
        QTest::addColumn<QString>("outcome");        // account, account without ID token, cancel, refused
        QTest::addColumn<bool>("exchanged");         // the code went to the token endpoint
        QTest::addColumn<int>("browserStatus");      // the page the browser ends on; 0: not looked at
        QTest::newRow("consent denied: a cancel") << QByteArray("deny") << "cancel" << false << 0;
        QTest::newRow("token answer without an ID token")
            << QByteArray("no_id_token") << "account without ID token" << true << 0;
        QTest::newRow("wrong state: refused, the code not exchanged") << QByteArray("wrong_state") << "refused" << false << 400;
    }

    void peerAnswers()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, outcome);
        QFETCH(bool, exchanged);
        QFETCH(int, browserStatus);
        setMode(mode.constData());
        const int tokenRequestsBefore = stats()["tokenRequests"];
        FakeBrowser browser;
        GoogleSignIn google(settings(browser.opener()));
        QString ended;
        try {
            const auto account = wait(google.signIn());
            ended = !account ? QStringLiteral("cancel")
                    : account->authentication.idToken ? QStringLiteral("account")
                                                      : QStringLiteral("account without ID token");
        } catch (const GoogleSignInError &) {
            ended = QStringLiteral("refused");
        }
        QCOMPARE(ended, outcome);
        QCOMPARE(int(stats()["tokenRequests"]), tokenRequestsBefore + (exchanged ? 1 : 0));
        QCOMPARE(google.currentAccount().has_value(), outcome.startsWith(u"account"));
        if (browserStatus != 0) {
            QVERIFY(waitUntil([&] { return browser.finalStatus != 0; }));
            QCOMPARE(browser.finalStatus, browserStatus);
        }
    }

    void appCancel()
    {
        int opened = 0;
        GoogleSignIn *flow = nullptr;
        // The app cancels once the browser is open (on a later turn of the event loop).
        GoogleSignIn google(settings([&](const QUrl &) {
            QTimer::singleShot(0, flow, [&] { flow->cancel(); });
            return ++opened, true;
        }));
        flow = &google;
        QVERIFY(!wait(google.signIn()).has_value());
        QCOMPARE(opened, 1);
    }

    void noAnswerInTimeIsACancel()
    {
        auto s = settings([](const QUrl &) { return true; });
        s.answerTimeout = std::chrono::milliseconds(300);
        GoogleSignIn google(s);
        QVERIFY(!wait(google.signIn()).has_value());
    }

    void strayRequestsDoNotEndTheFlow()
    {
        setMode("approve");
        QNetworkAccessManager network;
        FakeBrowser browser;
        auto realOpener = browser.opener();
        GoogleSignIn google(settings([&](const QUrl &url) {
            // Something else probes the loopback first (a favicon, a wrong path): answered 404.
            const QString redirect = QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
            auto *probe = network.get(QNetworkRequest(QUrl(redirect + QStringLiteral("favicon.ico"))));
            QObject::connect(probe, &QNetworkReply::finished, probe, [=] { realOpener(url); probe->deleteLater(); });
            return true;
        }));
        const auto account = wait(google.signIn());
        QVERIFY(account && account->authentication.idToken);
    }

    void browserThatCannotOpenFails()
    {
        GoogleSignIn google(settings([](const QUrl &) { return false; }));
        QVERIFY_THROWS_EXCEPTION(GoogleSignInError, wait(google.signIn()));
    }

    // The peer refuses a code exchange as Google's token endpoint does for a desktop client whose
    // secret is missing or wrong, before it looks at the code.
    void peerRefusesAnExchangeWithoutTheSecret()
    {
        setMode("approve");
        const QString verifier(43, u'v');
        const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                                          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const QString redirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
        QUrlQuery authorization;
        authorization.addQueryItem("client_id", "test-client.apps.googleusercontent.com");
        authorization.addQueryItem("redirect_uri", redirectUri);
        authorization.addQueryItem("response_type", "code");
        authorization.addQueryItem("scope", "openid profile email");
        authorization.addQueryItem("code_challenge", challenge);
        authorization.addQueryItem("code_challenge_method", "S256");
        authorization.addQueryItem("state", "s1");
        QUrl authUrl(m_peer->baseUrl() + "/o/oauth2/v2/auth");
        authUrl.setQuery(authorization);
        QNetworkAccessManager network;
        QNetworkRequest request(authUrl);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QVERIFY(waitUntil([&] { return reply->isFinished(); }));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        const QString code = QUrlQuery(QUrl(QString::fromUtf8(reply->rawHeader("Location"))))
                                 .queryItemValue("code", QUrl::FullyDecoded);
        QVERIFY(!code.isEmpty());

        const auto exchange = [&](const std::optional<QString> &secret) {
            QUrlQuery form;
            form.addQueryItem("grant_type", "authorization_code");
            form.addQueryItem("code", code);
            form.addQueryItem("redirect_uri", redirectUri);
            form.addQueryItem("client_id", "test-client.apps.googleusercontent.com");
            if (secret)
                form.addQueryItem("client_secret", *secret);
            form.addQueryItem("code_verifier", verifier);
            return wait(httpRequestTask("POST", m_peer->baseUrl() + "/token", form.query(QUrl::FullyEncoded).toUtf8(),
                                        "application/x-www-form-urlencoded"));
        };
        HttpAnswer answer = exchange(std::nullopt);
        QCOMPARE(answer.status, 400);
        QCOMPARE(jsonOf(answer), (nlohmann::json{{"error", "invalid_request"}, {"error_description", "client_secret is missing."}}));
        answer = exchange(QString());
        QCOMPARE(answer.status, 400);
        QCOMPARE(jsonOf(answer)["error"], "invalid_request");
        answer = exchange(QStringLiteral("not-the-secret"));
        QCOMPARE(answer.status, 401);
        QCOMPARE(jsonOf(answer), (nlohmann::json{{"error", "invalid_client"}, {"error_description", "Unauthorized"}}));
        // The refusals left the code unused.
        answer = exchange(QStringLiteral("test-client-secret"));
        QCOMPARE(answer.status, 200);
        QVERIFY(jsonOf(answer).contains("id_token"));
    }

    void wrongClientSecretFails_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << 400 << "Google sign-in failed: invalid_request (client_secret is missing.)";
        QTest::newRow("wrong") << "other-secret" << 401 << "Google sign-in failed: invalid_client (Unauthorized)";
    }

    void wrongClientSecretFails()
    {
        QFETCH(QString, secret);
        QFETCH(int, status);
        QFETCH(QString, message);
        setMode("approve");
        FakeBrowser browser;
        auto s = settings(browser.opener());
        s.clientSecret = secret;
        GoogleSignIn google(s);
        try {
            wait(google.signIn());
            QFAIL("no error");
        } catch (const GoogleSignInError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(int(stats()["lastTokenError"]["status"]), status);
        QVERIFY(!google.currentAccount().has_value());
    }

    void refusedCodeExchangeFails()
    {
        setMode("approve");
        FakeBrowser browser;
        auto s = settings(browser.opener());
        s.tokenEndpoint = QStringLiteral("http://127.0.0.1:%1/token").arg(closedPort());
        GoogleSignIn google(s);
        QVERIFY_THROWS_EXCEPTION(GoogleSignInError, wait(google.signIn()));
    }
};

QTEST_GUILESS_MAIN(TstGoogleSignIn)
#include "tst_google_sign_in.moc"
