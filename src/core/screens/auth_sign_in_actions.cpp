#include "screens/auth_sign_in_actions.h"

#include "account/auth_service.h"
#include "account/kolvex_api_error.h"

namespace kolvex {

// Neither coroutine touches `this` after its wait: the controller that owns this object may be
// gone by then.
QCoro::Task<> AuthSignInActions::login(QString email, QString password)
{
    try {
        co_await m_auth.login(std::move(email), std::move(password));
    } catch (const KolvexApiError &e) {
        throw SignInRefused(e.message());
    }
}

QCoro::Task<bool> AuthSignInActions::loginGoogle()
{
    try {
        co_return co_await m_auth.loginGoogle();
    } catch (const KolvexApiError &e) {
        throw SignInRefused(e.message());
    }
}

}  // namespace kolvex
