// The login screen's logic bound to the real AuthService, against the platform API peer and the
// Firebase Auth emulator on loopback.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include "auth_test_helpers.h"
#include "account/auth_service.h"
#include "account/kolvex_api_service.h"
#include "config/deployment_settings.h"
#include "config/project_registry.h"
#include "firebase/auth/auth_token_store.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/google/google_sign_in.h"
#include "screens/auth_sign_in_actions.h"
#include "screens/login_controller.h"
#include "support/test_support.h"

using namespace kolvex;
using kolvex::test::NodePeer;

namespace {

// Looks up the Firebase options in the deployment settings and is also the project handed to the
// API service, so both halves of a Stack belong to the same project.
const QString primaryProject = QStringLiteral("kolvex-prod-4b6e");

// One signed-out AuthService on the peers, with a Google client whose "browser" answers the
// account choice with a cancel (access_denied) on the loopback redirect.
struct Stack {
    // Builds from the bottom up, as AuthService takes raw pointers to the two services made before
    // it. The constructor returns once the auth state is known, so a test can submit straight
    // away.
    explicit Stack(const QString &apiBaseUrl)
    {
        FirebaseAuthSettings settings;
        settings.emulatorHost = kolvex::test::authEmulatorHost();
        // The counter gives each Stack its own name (login-test-1, then login-test-2), and the
        // token store is new each time, so a sign-in from one test is not carried into the next
        // through either of them.
        auth = std::make_unique<FirebaseAuth>(config::deploymentSettings().firebaseOptions.at(primaryProject),
                                              QStringLiteral("login-test-%1").arg(++counter),
                                              std::make_shared<InMemoryAuthTokenStore>(), settings);
        api = std::make_unique<KolvexApiService>(primaryProject, apiBaseUrl);
        // The callbacks below keep this pointer and `this`, so the Stack must stay where it was
        // built. Its QNetworkAccessManager member, which can be neither copied nor moved, makes
        // sure of that.
        auto *browserNetwork = &network;
        service = std::make_unique<AuthService>(auth.get(), api.get(), [browserNetwork, this] {
            GoogleSignInSettings google = GoogleSignInSettings::fromDeployment();
            // Plays the browser's part: it takes redirect_uri and state from the URL and requests
            // the redirect itself. For state=abc it fetches the redirect address with
            // ?error=access_denied&state=abc; setQuery() replaces whatever query the address had.
            google.openBrowser = [browserNetwork, this](const QUrl &url) {
                ++browserOpened;
                const QUrlQuery query(url);
                QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
                QUrlQuery answer;
                answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
                // The state goes back unchanged, because in OAuth the client uses it to match an
                // answer to the request it sent.
                answer.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
                redirect.setQuery(answer);
                // The request only starts here and completes in the event loop, after this
                // callback has returned true. The reply therefore has to delete itself when it
                // finishes.
                QNetworkReply *reply = browserNetwork->get(QNetworkRequest(redirect));
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
                return true;
            };
            return std::make_unique<GoogleSignIn>(google);
        });
        // The state is settled through the event loop, so wait for it here; otherwise a test could
        // start before the service knows that nobody is signed in.
        QVERIFY(kolvex::test::waitUntil([&] { return auth->authStateKnown(); }, 10000));
    }

    static inline int counter = 0;
    // Members are destroyed from the last to the first: the service goes before the api and auth
    // objects it points to, and the network, which the browser callback uses, goes last. Keep this
    // order.
    QNetworkAccessManager network;
    int browserOpened = 0;
    std::unique_ptr<FirebaseAuth> auth;
    std::unique_ptr<KolvexApiService> api;
    std::unique_ptr<AuthService> service;
};

// Reads back what the peer has recorded since its last reset. The tests rely on this control
// request not being listed itself: validationSendsNothing() expects an empty list.
nlohmann::json peerRequests(const NodePeer &peer)
{
    return kolvex::test::jsonOf(kolvex::test::httpGet(peer.baseUrl() + QStringLiteral("/_control/requests")));
}

}  // namespace

// One peer process serves the whole class and is reset between tests, while the signed-out Stack
// and the controller are made anew in each test.
class TestLoginWithAuth : public QObject {
    Q_OBJECT

private slots:
    // A failure here makes QtTest skip the test functions, so a fixture that is not running shows
    // up once, with its reason, instead of as a timeout in each test.
    void initTestCase()
    {
        QVERIFY2(!kolvex::test::authEmulatorHost().isEmpty(), "the Auth emulator fixture is not running");
        m_peer = std::make_unique<NodePeer>(QStringLiteral("platform_api/platform_api_peer.mjs"));
    }

    // QtTest calls this before each test function and each data row, so the request counts below
    // start from zero.
    void init()
    {
        kolvex::test::httpPostJson(m_peer->baseUrl() + QStringLiteral("/_control/reset"), nlohmann::json::object());
    }

    void signInWithTrimmedEmail()
    {
        Stack stack(m_peer->baseUrl());
        LoginController controller(std::make_unique<AuthSignInActions>(*stack.service));
        QSignalSpy busy(&controller, &LoginController::busyChanged);

        controller.submit(QStringLiteral("  demo@kolvex.test "), QStringLiteral("kolvex-demo"));
        QVERIFY(controller.busy());
        QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 15000));
        // One change to busy and one back to idle; a third would mean that the state flickered
        // during the two-step sign-in.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(controller.message(), QString());
        QVERIFY(stack.service->signedIn());
        QCOMPARE(stack.service->uid(), QStringLiteral("demo-collector"));
        QCOMPARE(stack.service->emailText(), QStringLiteral("demo@kolvex.test"));

        // The platform must receive the trimmed address, and exactly one login request.
        const auto requests = peerRequests(*m_peer);
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests[0]["path"].get<std::string>(), std::string("/auth/login"));
        QCOMPARE(requests[0]["body"]["email"].get<std::string>(), std::string("demo@kolvex.test"));
        QCOMPARE(requests[0]["body"]["password"].get<std::string>(), std::string("kolvex-demo"));
    }

    void validationSendsNothing()
    {
        Stack stack(m_peer->baseUrl());
        LoginController controller(std::make_unique<AuthSignInActions>(*stack.service));
        // Both fields are bad here: the spaces trim to an empty email and the password has five
        // characters. The email message wins; the second submit mends the email and so reaches the
        // password check.
        controller.submit(QStringLiteral("   "), QStringLiteral("12345"));
        QCOMPARE(controller.message(), LoginController::invalidEmailMessage());
        controller.submit(QStringLiteral("demo@kolvex.test"), QStringLiteral("12345"));
        QCOMPARE(controller.message(), LoginController::shortPasswordMessage());
        QVERIFY(!controller.busy());
        QVERIFY(peerRequests(*m_peer).empty());
        QVERIFY(!stack.service->signedIn());
    }

    void failureMessages_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("scripted");  // next /auth/* answer, or empty for the real one
        QTest::addColumn<QString>("expected");

        QTest::newRow("refused by the platform") << "wrong-password" << QByteArray() << "Invalid credentials";
        QTest::newRow("no token in the reply")
            << "kolvex-demo" << QByteArray("{\"status\":200,\"body\":\"{}\"}") << "No token in response";
        // A reply of {} carries no reason to show, so a fallback text is expected instead of an
        // empty message.
        QTest::newRow("refusal without a message")
            << "kolvex-demo" << QByteArray("{\"status\":500,\"body\":\"{}\"}") << "Unknown error";
        // The body is JSON text inside a JSON string, hence the double escaping. The platform step
        // succeeds with this token; the failure comes afterwards, from the Auth service, and shows
        // the general message.
        QTest::newRow("token the Auth service refuses")
            << "kolvex-demo" << QByteArray("{\"status\":200,\"body\":\"{\\\"token\\\":\\\"not-a-jwt\\\"}\"}")
            << LoginController::signInFailedMessage();
    }

    void failureMessages()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, scripted);
        QFETCH(QString, expected);

        // The answer must be in place before submit(), and it survives because init() has already
        // done its reset for this row.
        if (!scripted.isEmpty())
            kolvex::test::httpPostJson(m_peer->baseUrl() + QStringLiteral("/_control/script"),
                                       nlohmann::json::parse(scripted.toStdString()));
        Stack stack(m_peer->baseUrl());
        LoginController controller(std::make_unique<AuthSignInActions>(*stack.service));
        controller.submit(QStringLiteral("demo@kolvex.test"), password);
        QVERIFY(controller.busy());
        QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 15000));
        QCOMPARE(controller.message(), expected);
        QVERIFY(!stack.service->signedIn());
    }

    void platformUnreachable()
    {
        // Nothing is expected to listen on this port, so the request fails in the transport and
        // there is no reply whose message could be shown.
        const quint16 closed = kolvex::test::closedPort();
        Stack stack(QStringLiteral("http://127.0.0.1:%1").arg(closed));
        LoginController controller(std::make_unique<AuthSignInActions>(*stack.service));
        controller.submit(QStringLiteral("demo@kolvex.test"), QStringLiteral("kolvex-demo"));
        QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 15000));
        QCOMPARE(controller.message(), LoginController::signInFailedMessage());
    }

    void googleCancelReturnsToIdle()
    {
        Stack stack(m_peer->baseUrl());
        LoginController controller(std::make_unique<AuthSignInActions>(*stack.service));
        // Leaves a validation message in place, so that the Google sign-in has something to clear.
        controller.submit(QStringLiteral("nope"), QString());
        QCOMPARE(controller.message(), LoginController::invalidEmailMessage());

        controller.signInWithGoogle();
        QCOMPARE(controller.message(), QString());  // the validation message goes at once
        QVERIFY(controller.busy());
        QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 15000));
        QCOMPARE(stack.browserOpened, 1);
        QCOMPARE(controller.message(), QString());
        QVERIFY(!stack.service->signedIn());
        // The cancel ends the attempt before the platform is asked, and the refused submit above
        // sent nothing either.
        QVERIFY(peerRequests(*m_peer).empty());
    }

private:
    std::unique_ptr<NodePeer> m_peer;
};

// The controller and services need an event loop but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLoginWithAuth)
#include "tst_login_with_auth.moc"
