#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "firebase/auth/auth_token_store.h"
#include "firebase/auth/firebase_user.h"
#include "firebase/firebase_app.h"
#include "firebase/firebase_options.h"
#include "firebase/id_token_provider.h"


namespace kolvex {

// An error of Firebase Authentication: code (e.g. "invalid-custom-token", "network-request-failed")
// and the service's own message.
class FirebaseAuthException : public FirebaseException {
public:
    FirebaseAuthException(QString code, const QString &message, bool refusal)
        : FirebaseException(std::move(code), message), m_serviceMessage(message), m_refusal(refusal) {}
    const QString &serviceMessage() const { return m_serviceMessage; }
    // True when the service answered and refused (as opposed to no answer or a server fault).
    bool isRefusal() const { return m_refusal; }

private:
    QString m_serviceMessage;
    bool m_refusal;
};

struct FirebaseAuthSettings {
    // An ID token this close to its expiry is refreshed before it is handed out.
    std::chrono::seconds refreshMargin{std::chrono::minutes(5)};
    // "host:port" of an Auth emulator; none: FIREBASE_AUTH_EMULATOR_HOST at construction, else the
    // public endpoints.
    std::optional<QString> emulatorHost;
    // "host:port" of another TLS endpoint serving both services under the emulator's paths
    // (https://{host}/identitytoolkit.googleapis.com/v1, .../securetoken.googleapis.com/v1/token);
    // none: KOLVEX_FIREBASE_AUTH_HOST at construction. An emulator host wins over it.
    std::optional<QString> host;
    // Public endpoints (used when neither is set).
    QString identityToolkitBase = QStringLiteral("https://identitytoolkit.googleapis.com/v1");
    QString secureTokenUrl = QStringLiteral("https://securetoken.googleapis.com/v1/token");
    // Limit of one request to the service.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(30)};
};

// Firebase Authentication over its public REST API, for one Firebase app.
//
// The sign-in is remembered as the refresh token in an AuthTokenStore (the system keychain in
// production). At construction the instance restores it: the state becomes known once that is
// done (authStateKnown), with the restored user or none. A refresh token the service refuses at
// restore is forgotten and the state is simply signed out.
class FirebaseAuth : public QObject {
    Q_OBJECT
public:
    FirebaseAuth(FirebaseOptions options, QString appName, std::shared_ptr<AuthTokenStore> store,
                 FirebaseAuthSettings settings = {}, QObject *parent = nullptr);
    ~FirebaseAuth() override;

    // The one instance of an app, remembering its sign-in in the system keychain. Lives for the run.
    static FirebaseAuth *instanceFor(FirebaseApp *app);

    bool authStateKnown() const { return m_known; }
    // The last refresh of the ID token failed without a refusal (the service unreachable).
    bool renewalFailing() const { return m_renewalFailing; }
    std::optional<FirebaseUser> currentUser() const;

    // The state stream: fn gets the current state first (once known), then every change, until
    // context is destroyed or the connection is broken.
    QMetaObject::Connection subscribe(QObject *context, std::function<void(const std::optional<FirebaseUser> &)> fn);

    // Raises FirebaseAuthException with the service's message when the token is refused.
    QCoro::Task<> signInWithCustomToken(QString token);
    QCoro::Task<> signOut();

    // A fresh ID token of the signed-in user (refreshed near its expiry or when forced), or none
    // while nobody is signed in. A refresh the service refuses signs the user out and raises.
    // One that gets no answer (or a server fault) raises and keeps the user signed in, with
    // renewalFailing() true until a refresh succeeds: the callers retry.
    QCoro::Task<std::optional<QString>> getIdToken(bool forceRefresh = false);
    IdTokenProvider idTokenProvider();

    // Resolved endpoints (emulator, host override or public).
    QString identityToolkitBase() const { return m_identityToolkitBase; }
    QString secureTokenUrl() const { return m_secureTokenUrl; }
    // Key of the remembered sign-in in the store.
    QString storeKey() const;

signals:
    // The user or the known-flag changed; read currentUser()/authStateKnown().
    void authStateChanged();
    void authStateKnownChanged();
    void renewalFailingChanged();

private:
    struct Session {
        FirebaseUser user;
        QString idToken;
        QString refreshToken;
        qint64 expiresAt = 0;  // seconds since the epoch
    };

    QCoro::Task<> restore();
    // POST with the API key in the query; the answer's JSON, or the failure thrown.
    QCoro::Task<nlohmann::json> post(QString url, QByteArray contentType, QByteArray body);
    QCoro::Task<nlohmann::json> postJson(QString url, nlohmann::json body);
    QCoro::Task<Session> refreshSession(QString refreshToken);
    QCoro::Task<FirebaseUser> userFromIdToken(QString idToken);
    QCoro::Task<> remember(Session session);
    void setSession(std::optional<Session> session);
    void setKnown();
    void setRenewalFailing(bool failing);

    FirebaseOptions m_options;
    QString m_appName;
    std::shared_ptr<AuthTokenStore> m_store;
    FirebaseAuthSettings m_settings;
    QString m_identityToolkitBase;
    QString m_secureTokenUrl;
    std::optional<Session> m_session;
    quint64 m_generation = 0;  // bumped on every sign-in/sign-out; late results of older ones are dropped
    bool m_known = false;
    bool m_renewalFailing = false;
};

}  // namespace kolvex
