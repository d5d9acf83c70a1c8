#pragma once

#include "screens/sign_in_actions.h"

namespace kolvex {

class AuthService;

// The login screen's operations served by the authentication service; a KolvexApiError becomes
// a SignInRefused with the same message.
class AuthSignInActions : public SignInActions {
public:
    // `auth` must outlive this object.
    explicit AuthSignInActions(AuthService &auth) : m_auth(auth) {}

    QCoro::Task<> login(QString email, QString password) override;
    QCoro::Task<bool> loginGoogle() override;

private:
    AuthService &m_auth;
};

}  // namespace kolvex
