#include "account/auth_service.h"

#include <QPointer>

#include "account/kolvex_api_error.h"
#include "account/kolvex_api_service.h"
#include "firebase/auth/firebase_auth.h"

namespace kolvex {
namespace {

// The custom token of a platform API reply: absent (or null) is the app's own error, any other
// type a type error of its own.
QString customTokenOf(const nlohmann::json &reply)
{
    auto it = reply.find("token");
    if (it == reply.end() || it->is_null())
        throw KolvexApiError(QStringLiteral("No token in response"), -1);
    if (!it->is_string())
        throw ApiTypeError(QStringLiteral("Reply entry \"token\" is not text"));
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

AuthService::AuthService(FirebaseAuth *auth, KolvexApiService *api, GoogleSignInFactory googleSignInFactory,
                         QObject *parent)
    : QObject(parent), m_auth(auth), m_api(api), m_googleSignInFactory(std::move(googleSignInFactory))
{
    connect(m_auth, &FirebaseAuth::authStateChanged, this, &AuthService::authStateChanged);
    connect(m_auth, &FirebaseAuth::renewalFailingChanged, this, &AuthService::renewalFailingChanged);
}

bool AuthService::renewalFailing() const
{
    return m_auth->renewalFailing();
}

AuthService::~AuthService() = default;

bool AuthService::authStateKnown() const
{
    return m_auth->authStateKnown();
}

bool AuthService::signedIn() const
{
    return m_auth->currentUser().has_value();
}

QString AuthService::uid() const
{
    const auto user = m_auth->currentUser();
    return user ? user->uid : QString();
}

QMetaObject::Connection AuthService::authStateChanges(QObject *context,
                                                      std::function<void(const std::optional<FirebaseUser> &)> fn)
{
    return m_auth->subscribe(context, std::move(fn));
}

GoogleSignIn &AuthService::googleSignIn()
{
    if (!m_googleSignIn)
        m_googleSignIn = m_googleSignInFactory ? m_googleSignInFactory() : std::make_unique<GoogleSignIn>();
    return *m_googleSignIn;
}

void AuthService::setAccountLabel(QString label)
{
    if (m_accountLabel == label)
        return;
    m_accountLabel = std::move(label);
    emit accountLabelChanged();
}

void AuthService::cancelGoogleSignIn()
{
    if (m_googleSignIn)
        m_googleSignIn->cancel();
}

QCoro::Task<> AuthService::login(QString email, QString password)
{
    QPointer<AuthService> self(this);
    nlohmann::json body = {{"email", email.toStdString()}, {"password", password.toStdString()}};
    const nlohmann::json reply = co_await m_api->post(QStringLiteral("/auth/login"), std::move(body));
    const QString token = customTokenOf(reply);
    co_await m_auth->signInWithCustomToken(token);
    if (!self)
        co_return;
    if (m_email != email) {
        m_email = email;
        emit emailChanged();
    }
    setAccountLabel(email);
}

QCoro::Task<bool> AuthService::loginGoogle()
{
    QPointer<AuthService> self(this);
    GoogleSignIn &google = googleSignIn();
    co_await google.signOut();
    const std::optional<GoogleSignInAccount> account = co_await google.signIn();
    if (!account)
        co_return false;
    if (!account->authentication.idToken)
        throw KolvexApiError(QStringLiteral("Google sign-in failed: no ID token"), -1);
    if (!self)
        co_return false;
    nlohmann::json body = {{"identityToken", account->authentication.idToken->toStdString()},
                           {"createIfNeeded", false}};
    const nlohmann::json reply = co_await m_api->post(QStringLiteral("/auth/google"), std::move(body));
    const QString token = customTokenOf(reply);
    co_await m_auth->signInWithCustomToken(token);
    if (self)
        setAccountLabel(account->email.value_or(QString()));
    co_return true;
}

QCoro::Task<> AuthService::logout()
{
    QPointer<AuthService> self(this);
    co_await m_auth->signOut();
    if (!self)
        co_return;
    setAccountLabel(QString());
    co_await googleSignIn().signOut();
}

}  // namespace kolvex
