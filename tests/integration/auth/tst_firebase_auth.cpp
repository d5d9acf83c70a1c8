// FirebaseAuth against the Auth emulator: custom-token sign-in, the state stream, ID tokens and
// their refresh, the remembered sign-in (restore, refused at restore, offline) and the keychain store.
#include <QtTest>

#include "auth_test_helpers.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/auth/jwt_claims.h"
#include "firebase/auth/keychain_token_store.h"
#include "util/logging.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

// Shared by all instances here, and the tests that restart pair it with the same app name, so a
// second instance looks under the store key the first one wrote.
const FirebaseOptions kOptions{QStringLiteral("AIzaSyTestKey"), QStringLiteral("1:1:ios:1"), QStringLiteral("1"),
                               QStringLiteral("kolvex-prod-4b6e"), QStringLiteral("b"), QStringLiteral("com.test")};

// Every value the state stream delivers to one subscriber; "-" for none.
struct StateLog {
    QStringList values;
    // The callback holds a raw pointer to this log, so the log must stay where it is for as long
    // as the subscription can deliver. Values are appended in delivery order, which lets a test
    // compare the whole history at once.
    void attach(FirebaseAuth &auth, QObject *context)
    {
        auth.subscribe(context, [this](const std::optional<FirebaseUser> &user) {
            values << (user ? user->uid : QStringLiteral("-"));
        });
    }
};

// Appends the current milliseconds, so "stream" becomes something like "stream-1700000000000" and
// a rerun against the same emulator does not meet an old account. Two calls with one prefix in the
// same millisecond would collide, hence a separate prefix per test function.
QString uniqueUid(const char *prefix)
{
    return QStringLiteral("%1-%2").arg(QString::fromLatin1(prefix)).arg(QDateTime::currentMSecsSinceEpoch());
}

}  // namespace

class TstFirebaseAuth : public QObject {
    Q_OBJECT

    QString m_host;
    // A member rather than a local in initTestCase, so that the redirection to the emulator lasts
    // for all the tests.
    std::unique_ptr<ScopedEnv> m_env;

    // Returns once the instance has finished its restore, so callers may read currentUser()
    // straight away. On a timeout it only warns, because QVERIFY returns without a value and
    // cannot be used in a function that returns one; the caller's own checks then have to catch
    // it.
    std::unique_ptr<FirebaseAuth> makeAuth(std::shared_ptr<AuthTokenStore> store, FirebaseAuthSettings settings = {})
    {
        auto auth = std::make_unique<FirebaseAuth>(kOptions, QStringLiteral("[DEFAULT]"), std::move(store), settings);
        if (!waitUntil([&] { return auth->authStateKnown(); }, 15000))
            qWarning("auth state not known in time");
        return auth;
    }
    // Deletes the account behind an ID token (the emulator's accounts:delete): its refresh token is revoked.
    void deleteAccount(const QString &idToken)
    {
        const nlohmann::json body = {{"idToken", idToken.toStdString()}};
        // A failed QCOMPARE records the failure but leaves only this helper; the calling test
        // carries on.
        QCOMPARE(httpPostJson(QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1/accounts:delete?key=k").arg(m_host), body).status, 200);
    }

private slots:
    // Qt Test runs this before the other slots, and a failure here skips them all, so without an
    // emulator no test goes on to contact the public service.
    void initTestCase()
    {
        kolvex::installLogHandler();  // the log lines the tests read, as the app prints them
        m_host = authEmulatorHost();
        QVERIFY2(!m_host.isEmpty(), "no Auth emulator address (KOLVEX_AUTH_EMULATOR_FILE)");
        m_env = std::make_unique<ScopedEnv>("FIREBASE_AUTH_EMULATOR_HOST", m_host.toUtf8());
    }

    void emulatorHostRedirectsBothEndpoints()
    {
        auto auth = makeAuth(std::make_shared<InMemoryAuthTokenStore>());
        QCOMPARE(auth->identityToolkitBase(), QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1").arg(m_host));
        QCOMPARE(auth->secureTokenUrl(), QStringLiteral("http://%1/securetoken.googleapis.com/v1/token").arg(m_host));
        // Unset until the end of this test, and only after the emulator URLs were checked. The
        // instance built next is asked for its URL alone and never signs in.
        ScopedEnv none("FIREBASE_AUTH_EMULATOR_HOST", std::nullopt);
        FirebaseAuth publicAuth(kOptions, QStringLiteral("public"), std::make_shared<InMemoryAuthTokenStore>());
        QCOMPARE(publicAuth.secureTokenUrl(), QStringLiteral("https://securetoken.googleapis.com/v1/token"));
    }

    void signInSignOutAndTheStateStream()
    {
        auto store = std::make_shared<InMemoryAuthTokenStore>();
        auto auth = makeAuth(store);
        QObject context;
        StateLog early;
        early.attach(*auth, &context);
        // No event loop has run since attach, so this also proves that the first value is
        // delivered during subscribe itself.
        QCOMPARE(early.values, QStringList{"-"});  // the current state first

        const QString uid = uniqueUid("stream");
        // Starts before the sign-in and is read after the sign-out, so the output of the token
        // exchange, the store write and the ID token request is all searched.
        StdoutCapture capture;
        wait(auth->signInWithCustomToken(unsignedCustomToken(uid)));
        QCOMPARE(auth->currentUser()->uid, uid);
        QCOMPARE(early.values, (QStringList{"-", uid}));

        StateLog late;
        late.attach(*auth, &context);
        // A late subscriber gets the current state alone, not the "-" that came before it.
        QCOMPARE(late.values, QStringList{uid});

        // Remembered: uid and refresh token under the instance's key, never on stdout.
        QCOMPARE(store->secrets().size(), size_t(1));
        const auto secret = nlohmann::json::parse(store->secrets().at(auth->storeKey()).toStdString());
        QCOMPARE(QString::fromStdString(secret["uid"]), uid);
        const QString refreshToken = QString::fromStdString(secret["refreshToken"]);
        // Has to be fetched while signed in: after the sign-out getIdToken() gives an empty
        // optional, and dereferencing that would be undefined.
        const QString idToken = *wait(auth->getIdToken());

        wait(auth->signOut());
        const QString out = capture.text();
        QVERIFY(!out.contains(refreshToken));
        QVERIFY(!out.contains(idToken));
        // The header of a JWT is JSON, and an opening brace and quote encode to these three
        // characters, so this also catches tokens the test has no copy of.
        QVERIFY(!out.contains(QStringLiteral("eyJ")));  // no JWT of any kind
        QCOMPARE(early.values, (QStringList{"-", uid, "-"}));
        QVERIFY(!auth->currentUser());
        QVERIFY(store->secrets().empty());  // sign-out forgets it
        QVERIFY(!wait(auth->getIdToken()).has_value());
    }

    void refusedCustomToken()
    {
        auto auth = makeAuth(std::make_shared<InMemoryAuthTokenStore>());
        QObject context;
        StateLog log;
        log.attach(*auth, &context);
        // Caught by hand because the code and the service message are checked, not just the
        // exception type.
        try {
            wait(auth->signInWithCustomToken(QStringLiteral("not-a-token")));
            QFAIL("accepted");
        } catch (const FirebaseAuthException &e) {
            QCOMPARE(e.code(), QStringLiteral("invalid-custom-token"));
            QVERIFY2(e.serviceMessage().startsWith(QStringLiteral("INVALID_CUSTOM_TOKEN")), qPrintable(e.serviceMessage()));
        }
        QVERIFY(!auth->currentUser());
        // A refused sign-in delivers nothing: a second "-" would mean that the state was announced
        // again without a change.
        QCOMPARE(log.values, QStringList{"-"});
    }

    void idTokenCarriesTheUidAndIsCachedUntilNearExpiry()
    {
        auto auth = makeAuth(std::make_shared<InMemoryAuthTokenStore>());
        const QString uid = uniqueUid("cached");
        wait(auth->signInWithCustomToken(unsignedCustomToken(uid)));
        const auto token = wait(auth->getIdToken());
        QVERIFY(token.has_value());
        QCOMPARE(QString::fromStdString((*decodeJwtClaims(*token))["user_id"]), uid);
        deleteAccount(*token);
        // An hour from expiry: no refresh, so the revoked account goes unnoticed and the token is the same.
        QCOMPARE(wait(auth->getIdToken()), token);
        // The provider is a callable that yields a token when invoked. It has to give the cached
        // token too, since a refresh would now be refused.
        QCOMPARE(wait(auth->idTokenProvider()()), token);
        QVERIFY(auth->currentUser().has_value());
    }

    void refreshNearExpiry()
    {
        FirebaseAuthSettings settings;
        // A new token has about one hour left, which is less than the two hours of margin, so each
        // getIdToken() call below has to refresh.
        settings.refreshMargin = std::chrono::hours(2);  // every token counts as about to expire
        auto store = std::make_shared<InMemoryAuthTokenStore>();
        auto auth = makeAuth(store, settings);
        const QString uid = uniqueUid("refresh");
        wait(auth->signInWithCustomToken(unsignedCustomToken(uid)));

        // The refreshed token is valid and names the user.
        const auto token = wait(auth->getIdToken());
        QCOMPARE(QString::fromStdString((*decodeJwtClaims(*token))["user_id"]), uid);
        // Decoding the claims only reads the token; the lookup shows that the emulator accepts it
        // and ties it to the same account.
        const nlohmann::json lookup = {{"idToken", token->toStdString()}};
        const auto answer = httpPostJson(auth->identityToolkitBase() + "/accounts:lookup?key=k", lookup);
        QCOMPARE(answer.status, 200);
        QCOMPARE(QString::fromStdString(jsonOf(answer)["users"][0]["localId"]), uid);

        // A refresh proves it goes to the service: once the account is gone it is refused, and
        // the user is signed out and forgotten.
        deleteAccount(*token);
        QObject context;
        StateLog log;
        // Attached after the sign-in, so the log begins with the uid and the refusal adds exactly
        // one "-".
        log.attach(*auth, &context);
        QVERIFY_THROWS_EXCEPTION(FirebaseAuthException, wait(auth->getIdToken()));
        QVERIFY(!auth->currentUser());
        QCOMPARE(log.values, (QStringList{uid, "-"}));
        QVERIFY(store->secrets().empty());
    }

    void forcedRefresh()
    {
        auto auth = makeAuth(std::make_shared<InMemoryAuthTokenStore>());
        wait(auth->signInWithCustomToken(unsignedCustomToken(uniqueUid("forced"))));
        const auto token = wait(auth->getIdToken());
        deleteAccount(*token);
        // The margin is the default here, so without the true argument the cached token would come
        // back and the deleted account would go unnoticed.
        QVERIFY_THROWS_EXCEPTION(FirebaseAuthException, wait(auth->getIdToken(true)));
        QVERIFY(!auth->currentUser());
    }

    void restoreGivesTheRememberedUserFirst()
    {
        // The store outlives both instances and stands for what is kept between two runs of the
        // app.
        auto store = std::make_shared<InMemoryAuthTokenStore>();
        const QString uid = uniqueUid("restore");
        {
            // The scope destroys the first instance without a sign-out, because signing out would
            // delete the entry that the second one restores.
            auto first = makeAuth(store);
            wait(first->signInWithCustomToken(unsignedCustomToken(uid)));
        }
        // Built directly instead of through makeAuth, which would return only after the restore
        // and so hide the unknown state checked next.
        FirebaseAuth second(kOptions, QStringLiteral("[DEFAULT]"), store);
        QVERIFY(!second.authStateKnown());
        QObject context;
        StateLog log;
        log.attach(second, &context);
        QVERIFY(log.values.isEmpty());  // nothing before the restore is done
        QVERIFY(waitUntil([&] { return second.authStateKnown(); }, 15000));
        QCOMPARE(log.values, QStringList{uid});
        // The second instance never signed in, so this token comes from the remembered refresh
        // token.
        const auto token = wait(second.getIdToken());
        QCOMPARE(QString::fromStdString((*decodeJwtClaims(*token))["user_id"]), uid);
    }

    void restoreWithRefusedRefreshToken_data()
    {
        QTest::addColumn<bool>("revoke");
        QTest::newRow("account deleted (revoked)") << true;
        QTest::newRow("unknown refresh token") << false;
    }

    void restoreWithRefusedRefreshToken()
    {
        QFETCH(bool, revoke);
        auto store = std::make_shared<InMemoryAuthTokenStore>();
        const QString uid = uniqueUid("revoked");
        QString key;
        {
            auto first = makeAuth(store);
            key = first->storeKey();
            wait(first->signInWithCustomToken(unsignedCustomToken(uid)));
            // Leaves the stored refresh token as it was written but makes the service refuse it;
            // the other row puts in a token the service never issued.
            if (revoke)
                deleteAccount(*wait(first->getIdToken()));
        }
        if (!revoke) {
            // Same JSON shape as a sign-in stores, so the entry parses and it is the service that
            // refuses it. The key was copied earlier because the first instance is gone by now.
            const nlohmann::json secret = {{"uid", uid.toStdString()}, {"refreshToken", "not-a-refresh-token"}};
            store->put(key, QString::fromStdString(secret.dump()));
        }
        FirebaseAuth second(kOptions, QStringLiteral("[DEFAULT]"), store);
        QObject context;
        StateLog log;
        log.attach(second, &context);
        QVERIFY(waitUntil([&] { return second.authStateKnown(); }, 15000));
        // The remembered uid must not show up even briefly: subscribers get a single "-" once the
        // refusal is known.
        QCOMPARE(log.values, QStringList{"-"});
        QVERIFY(store->secrets().empty());
    }

    void restoreOfflineKeepsTheUser()
    {
        auto store = std::make_shared<InMemoryAuthTokenStore>();
        const QString uid = uniqueUid("offline");
        {
            auto first = makeAuth(store);
            wait(first->signInWithCustomToken(unsignedCustomToken(uid)));
        }
        FirebaseAuthSettings offline;
        // Nothing listens on this port, so requests fail without an answer. The environment
        // variable still names the real emulator, so the test relies on this setting taking
        // precedence.
        offline.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        auto second = makeAuth(store, offline);
        QCOMPARE(second->currentUser()->uid, uid);
        // The entry has to survive the failed restore, or one start without a network would sign
        // the user out for good.
        QCOMPARE(store->secrets().size(), size_t(1));
        QVERIFY_THROWS_EXCEPTION(FirebaseAuthException, wait(second->getIdToken()));
        QVERIFY(second->currentUser().has_value());  // no answer is not a refusal
    }

    void withoutKeychainNothingIsRememberedAndNothingFails()
    {
        // No session bus: the keychain service is unreachable, as on CI.
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=/nonexistent/kolvex-test-bus"));
        auto keychain = std::make_shared<KeychainTokenStore>(QStringLiteral("Kolvex IPFS test"), std::chrono::milliseconds(3000));
        auto auth = makeAuth(keychain);
        QVERIFY(auth->authStateKnown());
        QVERIFY(!auth->currentUser());
        const QString uid = uniqueUid("nokeychain");
        // The sign-in has to succeed although its result cannot be stored; the user then exists in
        // memory only.
        wait(auth->signInWithCustomToken(unsignedCustomToken(uid)));
        QCOMPARE(auth->currentUser()->uid, uid);
        QVERIFY(!wait(keychain->read(auth->storeKey())).has_value());
        wait(auth->signOut());
        // The store reports an unreachable keychain through its results, false here and an empty
        // optional from read, and not by throwing.
        QVERIFY(!wait(keychain->write(QStringLiteral("probe"), QStringLiteral("x"))));

        auto again = makeAuth(keychain);
        QVERIFY(!again->currentUser());
    }
};

// Supplies a QCoreApplication without a GUI, so the tests need no display. The moc include below
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstFirebaseAuth)
#include "tst_firebase_auth.moc"
