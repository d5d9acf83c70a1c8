#include "firebase/google/google_sign_in.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <QCoroSignal>
#include <nlohmann/json.hpp>

#include "config/deployment_settings.h"
#include "firebase/auth/jwt_claims.h"
#include "firebase/google/loopback_receiver.h"
#include "net/http_error.h"
#include "util/logging.h"

namespace kolvex {
namespace {

QString randomUrlSafe(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString s256(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> textEntry(const nlohmann::json &object, const char *key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

GoogleSignInSettings GoogleSignInSettings::fromDeployment()
{
    const auto &oauth = config::deploymentSettings().googleOAuth;
    GoogleSignInSettings settings;
    settings.clientId = oauth.clientId;
    settings.clientSecret = oauth.clientSecret;
    settings.authorizationEndpoint = oauth.authorizationEndpoint;
    settings.tokenEndpoint = oauth.tokenEndpoint;
    return settings;
}

GoogleSignIn::GoogleSignIn(GoogleSignInSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings))
{
    if (!m_settings.openBrowser)
        m_settings.openBrowser = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

GoogleSignIn::~GoogleSignIn()
{
    cancel();
}

void GoogleSignIn::cancel()
{
    if (m_flow)
        m_flow->cancel();
}

QCoro::Task<> GoogleSignIn::signOut()
{
    m_account.reset();
    co_return;
}

QCoro::Task<std::optional<GoogleSignInAccount>> GoogleSignIn::signIn()
{
    cancel();  // one flow at a time: a new sign-in ends an abandoned one
    QPointer<GoogleSignIn> self(this);
    const QString verifier = randomUrlSafe(32);  // 43 characters, as RFC 7636 asks
    const QString state = randomUrlSafe(16);

    auto receiver = std::make_unique<LoopbackReceiver>(state);
    if (!receiver->listen())
        throw GoogleSignInError(QStringLiteral("Google sign-in failed: no loopback port (%1)").arg(receiver->errorString()));
    m_flow = receiver.get();
    const QString redirectUri = receiver->redirectUri();

    QUrl url(m_settings.authorizationEndpoint);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("client_id"), m_settings.clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("scope"), m_settings.scopes.join(u' '));
    query.addQueryItem(QStringLiteral("code_challenge"), s256(verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("select_account"));
    url.setQuery(query);

    auto finished = qCoro(receiver.get(), &LoopbackReceiver::finished, m_settings.answerTimeout);
    qCInfo(lcGoogleSignIn).noquote()
        << QStringLiteral("Opening the browser; the answer is awaited at %1").arg(redirectUri);
    if (!m_settings.openBrowser(url))
        throw GoogleSignInError(QStringLiteral("Google sign-in failed: the browser could not be opened"));
    const auto ended = co_await std::move(finished);
    if (!self)
        co_return std::nullopt;
    if (!ended)
        receiver->cancel();

    const auto outcome = *receiver->outcome();
    if (outcome.kind == LoopbackReceiver::Outcome::Cancelled) {
        qCInfo(lcGoogleSignIn).noquote() << QStringLiteral("Cancelled");
        co_return std::nullopt;
    }
    if (outcome.kind == LoopbackReceiver::Outcome::Failed)
        throw GoogleSignInError(outcome.value);

    GoogleSignInAccount account;
    account.authentication = co_await exchangeCode(outcome.value, redirectUri, verifier);
    if (!self)
        co_return std::nullopt;
    if (account.authentication.idToken) {
        if (const auto claims = decodeJwtClaims(*account.authentication.idToken)) {
            account.id = textEntry(*claims, "sub").value_or(QString());
            account.email = textEntry(*claims, "email");
        }
    }
    m_account = account;
    qCInfo(lcGoogleSignIn).noquote() << QStringLiteral("Signed in to Google");
    co_return account;
}

QCoro::Task<GoogleSignInAuthentication> GoogleSignIn::exchangeCode(QString code, QString redirectUri, QString verifier)
{
    QUrlQuery form;
    auto add = [&form](const QString &key, const QString &value) {
        form.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    add(QStringLiteral("code"), code);
    add(QStringLiteral("redirect_uri"), redirectUri);
    add(QStringLiteral("client_id"), m_settings.clientId);
    add(QStringLiteral("client_secret"), m_settings.clientSecret);
    add(QStringLiteral("code_verifier"), verifier);

    const QUrl endpoint(m_settings.tokenEndpoint);
    const net::Limits limits{m_settings.tokenRequestTimeout, m_settings.tokenRequestTimeout, m_settings.tokenRequestTimeout};
    const net::Response response = co_await net::send(
        net::Request::post(endpoint, "application/x-www-form-urlencoded", form.query(QUrl::FullyEncoded).toUtf8())
            .header("Accept", "application/json")
            .withLimits(limits));
    if (!response.answered())
        throw GoogleSignInError(QStringLiteral("Google sign-in failed: %1").arg(net::failureText(response, endpoint, limits)));
    const QByteArray &raw = response.body;
    const auto body = nlohmann::json::parse(raw.constData(), raw.constData() + raw.size(), nullptr, false);
    const int code_ = response.status;
    if (code_ < 200 || code_ > 299 || !body.is_object()) {
        QString reason = QStringLiteral("HTTP %1").arg(code_);
        if (body.is_object()) {
            if (const auto error = textEntry(body, "error")) {
                reason = *error;
                if (const auto description = textEntry(body, "error_description"))
                    reason += QStringLiteral(" (%1)").arg(*description);
            }
        }
        throw GoogleSignInError(QStringLiteral("Google sign-in failed: %1").arg(reason));
    }
    GoogleSignInAuthentication authentication;
    authentication.idToken = textEntry(body, "id_token");
    authentication.accessToken = textEntry(body, "access_token").value_or(QString());
    co_return authentication;
}

}  // namespace kolvex
