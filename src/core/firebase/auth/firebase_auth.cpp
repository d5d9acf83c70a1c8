#include "firebase/auth/firebase_auth.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <map>

#include "firebase/auth/jwt_claims.h"
#include "firebase/auth/keychain_token_store.h"
#include "net/http.h"
#include "net/http_error.h"
#include "util/logging.h"

namespace kolvex {
namespace {

qint64 nowSecs()
{
    return QDateTime::currentSecsSinceEpoch();
}

// "INVALID_CUSTOM_TOKEN : Invalid assertion format" -> "invalid-custom-token".
QString errorCodeOf(const QString &serviceMessage)
{
    QString head = serviceMessage.section(u':', 0, 0).trimmed().section(u' ', 0, 0);
    if (head.isEmpty())
        return QStringLiteral("internal-error");
    return head.toLower().replace(u'_', u'-');
}

std::optional<QString> textEntry(const nlohmann::json &object, const char *key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// "expiresIn"/"expires_in" come as text ("3600") from the service; accept a number too.
qint64 secondsEntry(const nlohmann::json &object, const char *key, qint64 fallback)
{
    auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
        return ok ? value : fallback;
    }
    return fallback;
}

}  // namespace

FirebaseAuth::FirebaseAuth(FirebaseOptions options, QString appName, std::shared_ptr<AuthTokenStore> store,
                           FirebaseAuthSettings settings, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_appName(std::move(appName)), m_store(std::move(store)),
      m_settings(std::move(settings))
{
    QString emulator = m_settings.emulatorHost.value_or(qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST"));
    if (!emulator.isEmpty()) {
        m_identityToolkitBase = QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1").arg(emulator);
        m_secureTokenUrl = QStringLiteral("http://%1/securetoken.googleapis.com/v1/token").arg(emulator);
        qCInfo(lcAuth).noquote() << QStringLiteral("Using the Auth emulator at %1").arg(emulator);
    } else if (const QString host = m_settings.host.value_or(qEnvironmentVariable("KOLVEX_FIREBASE_AUTH_HOST"));
               !host.isEmpty()) {
        m_identityToolkitBase = QStringLiteral("https://%1/identitytoolkit.googleapis.com/v1").arg(host);
        m_secureTokenUrl = QStringLiteral("https://%1/securetoken.googleapis.com/v1/token").arg(host);
        qCInfo(lcAuth).noquote() << QStringLiteral("Using Firebase Auth at https://%1").arg(host);
    } else {
        m_identityToolkitBase = m_settings.identityToolkitBase;
        m_secureTokenUrl = m_settings.secureTokenUrl;
    }
    restore();
}

FirebaseAuth::~FirebaseAuth() = default;

FirebaseAuth *FirebaseAuth::instanceFor(FirebaseApp *app)
{
    static std::map<QString, FirebaseAuth *> instances;
    auto &slot = instances[app->name()];
    if (!slot || slot->m_options != app->options())
        slot = new FirebaseAuth(app->options(), app->name(), std::make_shared<KeychainTokenStore>());
    return slot;
}

QString FirebaseAuth::storeKey() const
{
    return QStringLiteral("firebase-auth/%1/%2").arg(m_options.projectId, m_appName);
}

std::optional<FirebaseUser> FirebaseAuth::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

QMetaObject::Connection FirebaseAuth::subscribe(QObject *context,
                                                std::function<void(const std::optional<FirebaseUser> &)> fn)
{
    if (m_known)
        fn(currentUser());
    return connect(this, &FirebaseAuth::authStateChanged, context, [this, fn] { fn(currentUser()); });
}

void FirebaseAuth::setKnown()
{
    if (m_known)
        return;
    m_known = true;
    emit authStateKnownChanged();
    emit authStateChanged();
}

void FirebaseAuth::setSession(std::optional<Session> session)
{
    ++m_generation;
    const bool userChanged = currentUser() != (session ? std::optional<FirebaseUser>(session->user) : std::nullopt);
    m_session = std::move(session);
    if (!m_known)
        setKnown();
    else if (userChanged || m_session)
        emit authStateChanged();
}

QCoro::Task<> FirebaseAuth::restore()
{
    QPointer<FirebaseAuth> self(this);
    const quint64 generation = m_generation;
    const QString key = storeKey();
    const std::optional<QString> stored = co_await m_store->read(key);
    if (!self)
        co_return;
    if (!stored || generation != m_generation) {
        setKnown();
        co_return;
    }

    const auto remembered = nlohmann::json::parse(stored->toStdString(), nullptr, false);
    const auto uid = remembered.is_object() ? textEntry(remembered, "uid") : std::nullopt;
    const auto refreshToken = remembered.is_object() ? textEntry(remembered, "refreshToken") : std::nullopt;
    if (!uid || !refreshToken) {
        qCInfo(lcAuth).noquote() << QStringLiteral("Remembered sign-in unreadable: forgotten");
        co_await m_store->remove(key);
        if (self)
            setKnown();
        co_return;
    }

    std::optional<Session> session;
    std::exception_ptr failure;
    try {
        session = co_await refreshSession(*refreshToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    bool forget = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const FirebaseAuthException &e) {
            if (e.isRefusal()) {
                qCInfo(lcAuth).noquote() << QStringLiteral("Remembered sign-in refused (%1): signed out").arg(e.code());
                forget = true;
            } else {
                // No answer (offline start): keep the user; the ID token is fetched when first asked for.
                qCInfo(lcAuth).noquote() << QStringLiteral("Remembered sign-in not checked (%1); kept").arg(e.code());
                session = Session{FirebaseUser{*uid, std::nullopt}, {}, *refreshToken, 0};
            }
        } catch (const std::exception &e) {
            qCInfo(lcAuth).noquote()
                << QStringLiteral("Remembered sign-in not restored: %1").arg(QString::fromUtf8(e.what()));
            forget = true;
        }
    }
    if (forget) {
        co_await m_store->remove(key);
        if (!self)
            co_return;
    }
    if (generation == m_generation && session) {
        m_session = session;
        qCInfo(lcAuth).noquote() << QStringLiteral("Restored sign-in (uid %1)").arg(session->user.uid);
        if (!failure && session->refreshToken != *refreshToken)
            remember(*session);
    }
    setKnown();
}

QCoro::Task<nlohmann::json> FirebaseAuth::post(QString url, QByteArray contentType, QByteArray body)
{
    QUrl target(url);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), m_options.apiKey);
    target.setQuery(query);
    const net::Limits limits{m_settings.requestTimeout, m_settings.requestTimeout, m_settings.requestTimeout};
    const net::Response response = co_await net::send(net::Request::post(target, contentType, body).withLimits(limits));
    if (!response.answered())
        throw FirebaseAuthException(QStringLiteral("network-request-failed"), net::failureText(response, target, limits),
                                    false);
    const int code = response.status;
    const QByteArray &raw = response.body;
    auto answer = nlohmann::json::parse(raw.constData(), raw.constData() + raw.size(), nullptr, false);
    if (code >= 200 && code <= 299 && answer.is_object())
        co_return answer;

    QString message = QStringLiteral("HTTP %1").arg(code);
    if (answer.is_object()) {
        if (auto error = answer.find("error"); error != answer.end() && error->is_object()) {
            if (auto text = textEntry(*error, "message"))
                message = *text;
        }
    }
    const bool refusal = code >= 400 && code <= 499 && code != 408 && code != 429;
    throw FirebaseAuthException(refusal ? errorCodeOf(message) : QStringLiteral("internal-error"), message, refusal);
}

QCoro::Task<nlohmann::json> FirebaseAuth::postJson(QString url, nlohmann::json body)
{
    return post(std::move(url), QByteArrayLiteral("application/json"), QByteArray::fromStdString(body.dump()));
}

QCoro::Task<FirebaseUser> FirebaseAuth::userFromIdToken(QString idToken)
{
    if (const auto claims = decodeJwtClaims(idToken)) {
        auto uid = textEntry(*claims, "user_id");
        if (!uid)
            uid = textEntry(*claims, "sub");
        if (uid && !uid->isEmpty())
            co_return FirebaseUser{*uid, textEntry(*claims, "email")};
    }
    nlohmann::json body = {{"idToken", idToken.toStdString()}};
    const auto answer = co_await postJson(m_identityToolkitBase + QStringLiteral("/accounts:lookup"), body);
    auto users = answer.find("users");
    if (users == answer.end() || !users->is_array() || users->empty() || !(*users)[0].is_object())
        throw FirebaseAuthException(QStringLiteral("user-not-found"), QStringLiteral("USER_NOT_FOUND"), true);
    const auto uid = textEntry((*users)[0], "localId");
    if (!uid)
        throw FirebaseAuthException(QStringLiteral("internal-error"), QStringLiteral("accounts:lookup gave no localId"), false);
    co_return FirebaseUser{*uid, textEntry((*users)[0], "email")};
}

QCoro::Task<FirebaseAuth::Session> FirebaseAuth::refreshSession(QString refreshToken)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), QString::fromLatin1(QUrl::toPercentEncoding(refreshToken)));
    const auto answer = co_await post(m_secureTokenUrl, QByteArrayLiteral("application/x-www-form-urlencoded"),
                                   form.query(QUrl::FullyEncoded).toUtf8());
    const auto idToken = textEntry(answer, "id_token");
    if (!idToken)
        throw FirebaseAuthException(QStringLiteral("internal-error"), QStringLiteral("Token refresh gave no ID token"), false);
    Session session;
    session.idToken = *idToken;
    session.refreshToken = textEntry(answer, "refresh_token").value_or(refreshToken);
    session.expiresAt = nowSecs() + secondsEntry(answer, "expires_in", 3600);
    session.user = co_await userFromIdToken(*idToken);
    co_return session;
}

QCoro::Task<> FirebaseAuth::remember(Session session)
{
    nlohmann::json secret = {{"uid", session.user.uid.toStdString()},
                             {"refreshToken", session.refreshToken.toStdString()}};
    QPointer<FirebaseAuth> self(this);
    const auto store = m_store;  // kept alive for the write even if this instance goes away
    const bool stored = co_await store->write(storeKey(), QString::fromStdString(secret.dump()));
    if (!stored)
        qCInfo(lcAuth).noquote() << QStringLiteral("Sign-in not remembered: no keychain available");
}

QCoro::Task<> FirebaseAuth::signInWithCustomToken(QString token)
{
    QPointer<FirebaseAuth> self(this);
    nlohmann::json body = {{"token", token.toStdString()}, {"returnSecureToken", true}};
    const auto answer = co_await postJson(m_identityToolkitBase + QStringLiteral("/accounts:signInWithCustomToken"), body);
    const auto idToken = textEntry(answer, "idToken");
    const auto refreshToken = textEntry(answer, "refreshToken");
    if (!idToken || !refreshToken)
        throw FirebaseAuthException(QStringLiteral("internal-error"),
                                    QStringLiteral("Sign-in answer without ID token or refresh token"), false);
    Session session;
    session.idToken = *idToken;
    session.refreshToken = *refreshToken;
    session.expiresAt = nowSecs() + secondsEntry(answer, "expiresIn", 3600);
    session.user = co_await userFromIdToken(*idToken);
    if (!self)
        co_return;
    qCInfo(lcAuth).noquote() << QStringLiteral("Signed in (uid %1)").arg(session.user.uid);
    setSession(session);
    co_await remember(session);
}

void FirebaseAuth::setRenewalFailing(bool failing)
{
    if (m_renewalFailing == failing)
        return;
    m_renewalFailing = failing;
    emit renewalFailingChanged();
}

QCoro::Task<> FirebaseAuth::signOut()
{
    setRenewalFailing(false);
    const bool wasSignedIn = m_session.has_value();
    setSession(std::nullopt);
    if (wasSignedIn)
        qCInfo(lcAuth).noquote() << QStringLiteral("Signed out");
    const auto store = m_store;
    co_await store->remove(storeKey());
}

QCoro::Task<std::optional<QString>> FirebaseAuth::getIdToken(bool forceRefresh)
{
    if (!m_session)
        co_return std::nullopt;
    const qint64 margin = m_settings.refreshMargin.count();
    // Copies: QCoro 0.8 moves from an lvalue given to co_return, which would empty the member.
    if (!forceRefresh && !m_session->idToken.isEmpty() && nowSecs() + margin < m_session->expiresAt)
        co_return QString(m_session->idToken);

    QPointer<FirebaseAuth> self(this);
    const quint64 generation = m_generation;
    const QString oldRefreshToken = m_session->refreshToken;
    std::optional<Session> refreshed;
    std::exception_ptr failure;
    try {
        refreshed = co_await refreshSession(oldRefreshToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        bool refusal = false;
        QString code = QStringLiteral("internal-error");
        try {
            std::rethrow_exception(failure);
        } catch (const FirebaseAuthException &e) {
            refusal = e.isRefusal();
            code = e.code();
        } catch (...) {
        }
        if (refusal && generation == m_generation) {
            qCInfo(lcAuth).noquote() << QStringLiteral("Token refresh refused: signed out");
            co_await signOut();
        } else if (generation == m_generation) {
            // Only the code: the service's text of a failed request names its address and key.
            qCWarning(lcAuth).noquote()
                << QStringLiteral("Token refresh failed (%1): still signed in, tried again later").arg(code);
            setRenewalFailing(true);
        }
        std::rethrow_exception(failure);
    }
    if (generation != m_generation || !m_session)
        co_return m_session ? std::optional<QString>(m_session->idToken) : std::nullopt;
    if (m_renewalFailing)
        qCInfo(lcAuth).noquote() << QStringLiteral("Token refresh works again");
    setRenewalFailing(false);
    const bool rotated = refreshed->refreshToken != oldRefreshToken;
    m_session->idToken = refreshed->idToken;
    m_session->refreshToken = refreshed->refreshToken;
    m_session->expiresAt = refreshed->expiresAt;
    if (rotated)
        remember(*m_session);
    co_return QString(m_session->idToken);
}

namespace {
// A free coroutine, so the frame owns its copy of the pointer (a capturing lambda's frame would not).
QCoro::Task<std::optional<QString>> idTokenOf(QPointer<FirebaseAuth> auth)
{
    if (!auth)
        co_return std::nullopt;
    co_return co_await auth->getIdToken();
}
}  // namespace

IdTokenProvider FirebaseAuth::idTokenProvider()
{
    QPointer<FirebaseAuth> self(this);
    return [self] { return idTokenOf(self); };
}

}  // namespace kolvex
