#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "firebase/auth/firebase_user.h"
#include "firebase/google/google_sign_in.h"

namespace kolvex {

class FirebaseAuth;
class KolvexApiService;

// Signs the collector in and out: credentials (email and password, or a Google ID token) go to the
// platform API, which answers with a Firebase custom token; that signs in to Firebase
// Authentication of the primary project. The signed-in state itself lives in FirebaseAuth.
class AuthService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool authStateKnown READ authStateKnown NOTIFY authStateChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY authStateChanged)
    Q_PROPERTY(QString uid READ uid NOTIFY authStateChanged)
    Q_PROPERTY(QString email READ emailText NOTIFY emailChanged)
    Q_PROPERTY(QString accountLabel READ accountLabel NOTIFY accountLabelChanged)
    // The sign-in could not be renewed lately (the service unreachable): still signed in, retried.
    Q_PROPERTY(bool renewalFailing READ renewalFailing NOTIFY renewalFailingChanged)
public:
    // factory builds the Google sign-in client on first use; none: the deployment's client and
    // the system browser.
    AuthService(FirebaseAuth *auth, KolvexApiService *api, GoogleSignInFactory googleSignInFactory = {},
                QObject *parent = nullptr);
    ~AuthService() override;

    bool authStateKnown() const;
    bool signedIn() const;
    bool renewalFailing() const;
    QString uid() const;
    // The address of the last successful email-and-password sign-in of this run.
    const std::optional<QString> &email() const { return m_email; }
    QString emailText() const { return m_email.value_or(QString()); }
    // The account signed in now, as the screens name it: the address of this run's sign-in,
    // email-and-password or Google (when its ID token carries one); empty after sign-out or
    // when the account has no address. Unlike email, never a previous account's.
    QString accountLabel() const { return m_accountLabel; }

    // The state stream: fn gets the current user or none first (once known), then every change.
    QMetaObject::Connection authStateChanges(QObject *context,
                                             std::function<void(const std::optional<FirebaseUser> &)> fn);

    // Raises KolvexApiError (refused, or "No token in response"), HttpClientError, ApiTypeError,
    // FirebaseAuthException.
    QCoro::Task<> login(QString email, QString password);
    // True when signed in, false when the collector cancelled the Google account choice.
    QCoro::Task<bool> loginGoogle();
    QCoro::Task<> logout();
    // The app's cancel of a Google sign-in under way (loginGoogle then gives false).
    void cancelGoogleSignIn();

    FirebaseAuth *auth() const { return m_auth; }
    KolvexApiService *api() const { return m_api; }

signals:
    void authStateChanged();
    void emailChanged();
    void accountLabelChanged();
    void renewalFailingChanged();

private:
    GoogleSignIn &googleSignIn();
    void setAccountLabel(QString label);

    FirebaseAuth *m_auth;
    KolvexApiService *m_api;
    std::optional<QString> m_email;
    QString m_accountLabel;
    GoogleSignInFactory m_googleSignInFactory;
    std::unique_ptr<GoogleSignIn> m_googleSignIn;
};

}  // namespace kolvex
