/*
 * Runs password and Google sign-ins and reports them as a busy state and one message. submit()
 * checks the input first; then either route starts a coroutine that counts itself in with
 * beginAttempt(), waits for the actions object and, if the controller still exists, records a
 * failure and counts itself out. A success changes nothing here except the attempt count.
 */
#include "screens/login_controller.h"

#include <QPointer>

#include <exception>

#include "screens/sign_in_actions.h"
#include "util/app_error.h"
#include "util/logging.h"

namespace kolvex {

// m_actions refers to the object m_ownedActions holds, so the class must declare m_ownedActions
// first: members are initialised in declaration order.
LoginController::LoginController(std::unique_ptr<SignInActions> actions, QObject *parent)
    : QObject(parent), m_ownedActions(std::move(actions)), m_actions(*m_ownedActions)
{
}

LoginController::LoginController(SignInActions &actions, QObject *parent) : QObject(parent), m_actions(actions) {}

LoginController::~LoginController() = default;

QString LoginController::message() const
{
    if (m_validationError)
        return *m_validationError;
    return m_error.value_or(QString());
}

std::optional<QString> LoginController::validate(const QString &email, const QString &password)
{
    if (!email.trimmed().contains(QLatin1Char('@')))
        return invalidEmailMessage();
    if (password.size() < 6)
        return shortPasswordMessage();
    return std::nullopt;
}

void LoginController::setMessages(std::optional<QString> validationError, std::optional<QString> error)
{
    const QString before = message();
    m_validationError = std::move(validationError);
    m_error = std::move(error);
    if (message() != before)
        emit messageChanged();
}

void LoginController::beginAttempt()
{
    // Attempts may overlap, so the signal goes out only on the step from 0 to 1 and, in
    // endAttempt(), from 1 to 0; a second sign-in started meanwhile leaves the busy state as it
    // is.
    if (m_inFlight++ == 0)
        emit busyChanged();
}

void LoginController::endAttempt()
{
    if (--m_inFlight == 0)
        emit busyChanged();
}

void LoginController::submit(const QString &email, const QString &password)
{
    setMessages(validate(email, password), std::nullopt);
    if (m_validationError)
        return;
    runLogin(email.trimmed(), password);
}

void LoginController::signInWithGoogle()
{
    setMessages(std::nullopt, std::nullopt);
    runGoogle();
}

void LoginController::togglePasswordVisibility()
{
    m_obscurePassword = !m_obscurePassword;
    emit obscurePasswordChanged();
}

// Takes its arguments by value, because references could dangle once the coroutine suspends.
QCoro::Task<> LoginController::runLogin(QString email, QString password)
{
    // A successful sign-in makes the app root replace the screen, which may delete this
    // controller while the call is still under way.
    QPointer<LoginController> self(this);
    beginAttempt();
    std::optional<QString> failure;
    try {
        co_await m_actions.login(email, password);
    } catch (const SignInRefused &e) {
        failure = e.message();
    } catch (...) {
        qCInfo(lcLogin).noquote() << QStringLiteral("sign-in failed: %1").arg(errorText(std::current_exception()));
        failure = signInFailedMessage();
    }
    // With the controller gone, its counter and messages are gone too, so nothing below may run.
    if (!self)
        co_return;
    // Passes the current validation error back in, since another submit() may have set it during
    // the wait; message() then still prefers it to this failure.
    if (failure)
        setMessages(m_validationError, failure);
    endAttempt();
}

QCoro::Task<> LoginController::runGoogle()
{
    QPointer<LoginController> self(this);
    beginAttempt();
    std::optional<QString> failure;
    try {
        // false: the collector cancelled the account choice, which is no failure.
        co_await m_actions.loginGoogle();
    } catch (const SignInRefused &e) {
        failure = e.message();
    } catch (...) {
        // The detail goes to the log, while the screen gets a fixed text.
        qCInfo(lcLogin).noquote()
            << QStringLiteral("Google sign-in failed: %1").arg(errorText(std::current_exception()));
        failure = googleFailedMessage();
    }
    if (!self)
        co_return;
    if (failure)
        setMessages(m_validationError, failure);
    endAttempt();
}

}  // namespace kolvex
