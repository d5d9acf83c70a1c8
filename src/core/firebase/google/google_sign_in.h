#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "util/app_error.h"


namespace kolvex {

class LoopbackReceiver;

// A Google sign-in that failed for another reason than the user's cancel.
class GoogleSignInError : public AppError {
public:
    using AppError::AppError;
};

// The tokens of a signed-in Google account; only the ID token is used, and it may be absent.
struct GoogleSignInAuthentication {
    std::optional<QString> idToken;
    QString accessToken;
};

struct GoogleSignInAccount {
    QString id;                    // "sub" of the ID token, when there is one
    std::optional<QString> email;  // "email" of the ID token, when there is one
    GoogleSignInAuthentication authentication;
};

// Opens a URL in the user's browser; false when it could not.
using BrowserOpener = std::function<bool(const QUrl &)>;

struct GoogleSignInSettings {
    QString clientId;
    QString clientSecret;  // Google refuses an installed app's code exchange without it
    QString authorizationEndpoint;
    QString tokenEndpoint;
    QStringList scopes{QStringLiteral("openid"), QStringLiteral("profile"), QStringLiteral("email")};
    BrowserOpener openBrowser;  // none: the system browser
    // How long the flow waits for the browser's answer before it counts as abandoned (a cancel).
    std::chrono::milliseconds answerTimeout{std::chrono::minutes(10)};
    std::chrono::milliseconds tokenRequestTimeout{std::chrono::seconds(30)};

    // Client and endpoints from the deployment settings; the system browser.
    static GoogleSignInSettings fromDeployment();
};

// Google sign-in as an installed desktop app does it: the authorization code flow with PKCE (S256)
// in the system browser, the answer taken on a loopback redirect at 127.0.0.1 on an ephemeral
// port with `state` checked, then the code exchanged at the token endpoint.
class GoogleSignIn : public QObject {
    Q_OBJECT
public:
    explicit GoogleSignIn(GoogleSignInSettings settings = GoogleSignInSettings::fromDeployment(),
                          QObject *parent = nullptr);
    ~GoogleSignIn() override;

    // The account, or none when the user cancels (an access_denied answer, cancel(), or no answer
    // in time). Raises GoogleSignInError for any other failure.
    QCoro::Task<std::optional<GoogleSignInAccount>> signIn();
    // Forgets the signed-in account, if any.
    QCoro::Task<> signOut();
    // The app's cancel of a flow under way.
    void cancel();

    const std::optional<GoogleSignInAccount> &currentAccount() const { return m_account; }
    const GoogleSignInSettings &settings() const { return m_settings; }

private:
    QCoro::Task<GoogleSignInAuthentication> exchangeCode(QString code, QString redirectUri, QString verifier);

    GoogleSignInSettings m_settings;
    QPointer<LoopbackReceiver> m_flow;
    std::optional<GoogleSignInAccount> m_account;
};

using GoogleSignInFactory = std::function<std::unique_ptr<GoogleSignIn>()>;

}  // namespace kolvex
