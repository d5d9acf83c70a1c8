#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace kolvex {

class SignInActions;

// The logic of the login screen: validation, the busy state, the password's visibility and the
// text of the message box. The screen draws these properties and calls the invokables.
class LoginController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY obscurePasswordChanged)
    // The message box: the validation error if there is one, else the last sign-in error, else "".
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    // Translated when asked for: the catalog of the current language is installed by then.
    static QString invalidEmailMessage() { return tr("Please enter a valid email address."); }
    static QString shortPasswordMessage() { return tr("Password must be at least 6 characters."); }
    static QString signInFailedMessage() { return tr("Sign in failed. Please try again."); }
    static QString googleFailedMessage() { return tr("Google sign-in failed. Please try again."); }

    // Owns its sign-in operations (e.g. an AuthSignInActions over the authentication service).
    explicit LoginController(std::unique_ptr<SignInActions> actions, QObject *parent = nullptr);
    // Borrows them: `actions` must outlive the controller.
    explicit LoginController(SignInActions &actions, QObject *parent = nullptr);
    ~LoginController() override;

    bool busy() const { return m_inFlight > 0; }
    bool obscurePassword() const { return m_obscurePassword; }
    QString message() const;
    std::optional<QString> validationError() const { return m_validationError; }
    std::optional<QString> error() const { return m_error; }

    // The email is taken trimmed, the password as typed.
    static std::optional<QString> validate(const QString &email, const QString &password);

    // Validates, then signs in with the trimmed email. Not blocked while busy (Return in a field
    // may start a further sign-in); the controller stays busy until every attempt has ended.
    Q_INVOKABLE void submit(const QString &email, const QString &password);
    // Google sign-in; clears both messages first and validates nothing.
    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void togglePasswordVisibility();

signals:
    void busyChanged();
    void obscurePasswordChanged();
    void messageChanged();

private:
    QCoro::Task<> runLogin(QString email, QString password);
    QCoro::Task<> runGoogle();
    void setMessages(std::optional<QString> validationError, std::optional<QString> error);
    void beginAttempt();
    void endAttempt();

    std::unique_ptr<SignInActions> m_ownedActions;
    SignInActions &m_actions;
    int m_inFlight = 0;
    bool m_obscurePassword = true;
    std::optional<QString> m_validationError;
    std::optional<QString> m_error;
};

}  // namespace kolvex
