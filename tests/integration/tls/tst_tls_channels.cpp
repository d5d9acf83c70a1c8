// The production channels (TLS gRPC to Firestore, HTTPS to Firebase Auth) against the emulators
// behind a TLS terminator on loopback, trusting its test CA through the standard roots settings
// (GRPC_DEFAULT_SSL_ROOTS_FILE_PATH, SSL_CERT_FILE) that ctest sets. The host overrides
// KOLVEX_FIRESTORE_HOST and KOLVEX_FIREBASE_AUTH_HOST point the app at it.
#include <QtTest>

#include <grpcpp/grpcpp.h>

#include "auth_test_helpers.h"
#include "emulator_support.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/firestore_query.h"

using namespace kolvex;
using namespace kolvex::test;

namespace {

// Shared by each FirebaseAuth built here. Its project id is not used for Firestore: the sign-in
// test gives Firestore a unique project of its own, and the refusal test uses a fixed name.
const FirebaseOptions kOptions{QStringLiteral("AIzaSyTestKey"), QStringLiteral("1:1:ios:1"), QStringLiteral("1"),
                               QStringLiteral("kolvex-prod-4b6e"), QStringLiteral("b"), QStringLiteral("com.test")};

// Reads one small file from the folder named by KOLVEX_TLS_STATE. A file that cannot be opened
// gives a null string, so callers need only test isEmpty(). Trimming drops a trailing newline,
// which would otherwise end up inside the host part of a URL.
QString stateFile(const QString &name)
{
    QFile file(qEnvironmentVariable("KOLVEX_TLS_STATE") + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

}  // namespace

// QtTest calls initTestCase first and then the test slots, running a slot once per row where a
// matching _data slot exists. The terminator's host and the seeding client are set up once and
// shared. The tests choose endpoints in two ways: the first two go through environment variables,
// while the refusal test passes settings objects directly.
class TlsChannelsTest : public QObject {
    Q_OBJECT

    QString m_tlsHost;
    // Created in initTestCase, once the emulator host is known to be set, and used by the sign-in
    // test to prepare documents without passing through the channels under test.
    std::unique_ptr<EmulatorAdmin> m_admin;

private slots:
    void initTestCase()
    {
        m_tlsHost = stateFile(QStringLiteral("host"));
        // A missing fixture is a failure rather than a skip: when initTestCase fails, QtTest runs
        // none of the test slots.
        QVERIFY2(!m_tlsHost.isEmpty(), "the TLS terminator fixture is not running (KOLVEX_TLS_STATE)");
        QVERIFY2(!sharedEmulatorHost().isEmpty(), "the Firestore emulator fixture is not running");
        // QFile::exists() is false for an empty path, so an unset variable fails here just like a
        // path to a missing file.
        QVERIFY(QFile::exists(qEnvironmentVariable("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH")));
        QVERIFY(QFile::exists(qEnvironmentVariable("SSL_CERT_FILE")));
        // Seeding goes straight to the emulator, in plaintext.
        m_admin = std::make_unique<EmulatorAdmin>(sharedEmulatorHost());
    }

    // Which endpoints the environment selects: an emulator variable turns TLS off and wins over
    // the TLS host override; neither leaves the public services.
    void endpointsFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("emulator");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QString>("authBase");
        QTest::addColumn<QString>("tokenUrl");
        QTest::addColumn<QString>("firestoreHost");
        QTest::addColumn<bool>("ssl");
        QTest::newRow("public") << QByteArray() << QByteArray()
                                << QStringLiteral("https://identitytoolkit.googleapis.com/v1")
                                << QStringLiteral("https://securetoken.googleapis.com/v1/token")
                                << QStringLiteral("firestore.googleapis.com:443") << true;
        QTest::newRow("TLS host") << QByteArray() << QByteArray("gw.test:8443")
                                  << QStringLiteral("https://gw.test:8443/identitytoolkit.googleapis.com/v1")
                                  << QStringLiteral("https://gw.test:8443/securetoken.googleapis.com/v1/token")
                                  << QStringLiteral("gw.test:8443") << true;
        QTest::newRow("emulator wins") << QByteArray("127.0.0.1:9") << QByteArray("gw.test:8443")
                                       << QStringLiteral("http://127.0.0.1:9/identitytoolkit.googleapis.com/v1")
                                       << QStringLiteral("http://127.0.0.1:9/securetoken.googleapis.com/v1/token")
                                       << QStringLiteral("127.0.0.1:9") << false;
    }

    void endpointsFromTheEnvironment()
    {
        QFETCH(QByteArray, emulator);
        QFETCH(QByteArray, host);
        QFETCH(QString, authBase);
        QFETCH(QString, tokenUrl);
        QFETCH(QString, firestoreHost);
        QFETCH(bool, ssl);
        // An empty column stands for "no value" and becomes nullopt, so it is not passed on as a
        // variable holding an empty string.
        const auto value = [](const QByteArray &v) { return v.isEmpty() ? std::nullopt : std::optional(v); };
        // The four overrides are in place before FirebaseAuth is constructed and the Firestore
        // settings are read, and as earlier locals they also outlive both.
        ScopedEnv authEmulator("FIREBASE_AUTH_EMULATOR_HOST", value(emulator));
        ScopedEnv firestoreEmulator("FIRESTORE_EMULATOR_HOST", value(emulator));
        ScopedEnv authHost("KOLVEX_FIREBASE_AUTH_HOST", value(host));
        ScopedEnv firestoreHostEnv("KOLVEX_FIRESTORE_HOST", value(host));

        FirebaseAuth auth(kOptions, QStringLiteral("endpoints"), std::make_shared<InMemoryAuthTokenStore>());
        QCOMPARE(auth.identityToolkitBase(), authBase);
        QCOMPARE(auth.secureTokenUrl(), tokenUrl);
        const FirestoreSettings settings = FirestoreSettings::fromEnvironment();
        QCOMPARE(settings.host, firestoreHost);
        QCOMPARE(settings.ssl, ssl);
    }

    // A collector signs in over HTTPS and their owned document arrives over a TLS Listen that
    // carries their ID token (the rules serve "owned" documents to their owner only).
    void signInAndListenThroughTheTunnel()
    {
        // An emulator variable wins over the TLS host, so both are overridden here; otherwise the
        // test could pass in plaintext without touching the terminator.
        ScopedEnv noAuthEmulator("FIREBASE_AUTH_EMULATOR_HOST", std::nullopt);
        ScopedEnv noFirestoreEmulator("FIRESTORE_EMULATOR_HOST", std::nullopt);
        ScopedEnv authHost("KOLVEX_FIREBASE_AUTH_HOST", m_tlsHost.toUtf8());
        ScopedEnv firestoreHost("KOLVEX_FIRESTORE_HOST", m_tlsHost.toUtf8());

        FirebaseAuth auth(kOptions, QStringLiteral("tls"), std::make_shared<InMemoryAuthTokenStore>());
        QVERIFY(waitUntil([&] { return auth.authStateKnown(); }, 15000));
        QCOMPARE(auth.identityToolkitBase(), QStringLiteral("https://%1/identitytoolkit.googleapis.com/v1").arg(m_tlsHost));
        QCOMPARE(auth.secureTokenUrl(), QStringLiteral("https://%1/securetoken.googleapis.com/v1/token").arg(m_tlsHost));

        // The timestamp gives each run a different user. The same uid is written below as the
        // owner of p1 and used as the query's filter value.
        const QString uid = QStringLiteral("tls-%1").arg(QDateTime::currentMSecsSinceEpoch());
        wait(auth.signInWithCustomToken(unsignedCustomToken(uid)));
        QCOMPARE(auth.currentUser()->uid, uid);
        // The refresh endpoint over the same tunnel.
        QVERIFY(wait(auth.getIdToken(true)).has_value());

        const QString project = uniqueProjectId(QStringLiteral("tls"));
        m_admin->clearProject(project);
        // Only p1 matches the signed-in user; p2 belongs to someone else, so a snapshot holding
        // exactly p1 shows that the foreign document stayed out.
        m_admin->setDocument(project, QStringLiteral("owned/p1"), {{"ownerId", uid.toStdString()}, {"itemId", "i1"}});
        m_admin->setDocument(project, QStringLiteral("owned/p2"), {{"ownerId", "someone-else"}, {"itemId", "i2"}});

        Firestore firestore(project);
        QCOMPARE(firestore.settings().host, m_tlsHost);
        QVERIFY(firestore.settings().ssl);
        // Set before listen(), so that the provider is there when the stream is opened.
        firestore.setIdTokenProvider(auth.idTokenProvider());
        QuerySpec spec{QStringLiteral("owned"), QuerySpec::Equality{QStringLiteral("ownerId"), uid.toStdString()}};
        auto query = firestore.listen(spec);
        QList<QuerySnapshot> values;
        QStringList errors;
        connect(query.get(), &FirestoreQuery::valueChanged, this, [&](const QuerySnapshot &v) { values.append(v); });
        connect(query.get(), &FirestoreQuery::errorOccurred, this, [&](const QString &e) { errors.append(e); });
        // Waiting for either outcome lets a rejected Listen end the wait at once instead of using
        // up the 20 seconds. The comparison with an empty list then prints the error text.
        QVERIFY(waitUntil([&] { return !values.isEmpty() || !errors.isEmpty(); }, 20000));
        QCOMPARE(errors, QStringList());
        QCOMPARE(values.first().size(), 1);
        QCOMPARE(values.first().first().id, QStringLiteral("p1"));

        // All of it went through the terminator, over HTTP/2 (a stream is logged once it ends).
        query.reset();
        QString access;
        // Polled until the Listen entry appears, rereading the whole log each time. A log that
        // cannot be opened counts as empty and the polling goes on. The text is kept outside the
        // lambda for the failure message and the checks that follow.
        const auto logged = [&] {
            QFile log(qEnvironmentVariable("KOLVEX_TLS_STATE") + QStringLiteral("/access.log"));
            access = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
            return access.contains(QStringLiteral("/google.firestore.v1.Firestore/Listen"));
        };
        QVERIFY2(waitUntil(logged, 10000), qPrintable(access));
        // Both Auth calls had finished before the Listen was opened, so these checks do not wait
        // again.
        QVERIFY(access.contains(QStringLiteral("POST /identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken")));
        QVERIFY(access.contains(QStringLiteral("POST /securetoken.googleapis.com/v1/token")));
        QVERIFY(access.contains(QStringLiteral("POST /google.firestore.v1.Firestore/Listen HTTP/2.0")));
    }

    void refusedCertificates_data()
    {
        // The HTTPS and gRPC stacks word the same refusal differently, so each row carries one
        // expected fragment for each, plus the name of the state file holding the host to dial.
        QTest::addColumn<QString>("hostFile");
        QTest::addColumn<QString>("httpReason");
        QTest::addColumn<QString>("grpcReason");
        QTest::newRow("name not in the certificate") << QStringLiteral("wrong-name-host")
                                                     << QStringLiteral("host name did not match")
                                                     << QStringLiteral("not in peer certificate");
        QTest::newRow("unknown CA") << QStringLiteral("other-ca-host")
                                    << QStringLiteral("issuer certificate")
                                    << QStringLiteral("certificate verify failed");
    }

    // Both channels refuse the peer and say it is a certificate failure.
    void refusedCertificates()
    {
        QFETCH(QString, hostFile);
        QFETCH(QString, httpReason);
        QFETCH(QString, grpcReason);
        const QString host = stateFile(hostFile);
        QVERIFY(!host.isEmpty());

        FirebaseAuthSettings settings;
        settings.emulatorHost = QString();
        settings.host = host;
        FirebaseAuth auth(kOptions, QStringLiteral("refused-") + hostFile, std::make_shared<InMemoryAuthTokenStore>(),
                          settings);
        QVERIFY(waitUntil([&] { return auth.authStateKnown(); }, 15000));
        try {
            wait(auth.signInWithCustomToken(unsignedCustomToken(QStringLiteral("refused"))));
            QFAIL("signed in through a refused certificate");
        } catch (const FirebaseAuthException &e) {
            qInfo("%s", qPrintable(e.message()));
            // This code alone would also fit an ordinary network failure; the two message checks
            // tie it to the handshake and to this row's certificate problem.
            QCOMPARE(e.code(), QStringLiteral("network-request-failed"));
            QVERIFY2(e.message().contains(QStringLiteral("SSL handshake failed")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(httpReason), qPrintable(e.message()));
        }
        QVERIFY(!auth.currentUser());

        // The app's channel for that host, as a Listen would use it.
        FirestoreSettings tls;
        tls.host = host;
        Firestore firestore(QStringLiteral("refused"), tls);
        // The commit carries a database name and no writes: a blocking unary call is enough to
        // make the channel connect, and its status comes straight back.
        google::firestore::v1::CommitRequest request;
        request.set_database(firestore.databaseName().toStdString());
        google::firestore::v1::CommitResponse response;
        grpc::ClientContext context;
        // Bounds the blocking call. Running out of time would give DEADLINE_EXCEEDED, which the
        // UNAVAILABLE comparison below rejects, so a hang cannot pass as a refusal.
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        const grpc::Status status = firestore.stub()->Commit(&context, request, &response);
        const QString text = FirestoreQuery::errorText(status.error_code(), QString::fromStdString(status.error_message()));
        qInfo("%s", qPrintable(text));
        QCOMPARE(status.error_code(), grpc::StatusCode::UNAVAILABLE);
        // Either general wording is accepted here, but the row's own reason must also appear, so
        // that a wrong name and an unknown CA are told apart.
        QVERIFY2(text.contains(QStringLiteral("Ssl handshake failed")) || text.contains(QStringLiteral("certificate")),
                 qPrintable(text));
        QVERIFY2(text.contains(grpcReason), qPrintable(text));
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TlsChannelsTest)
#include "tst_tls_channels.moc"
