#pragma once

#include <QString>

#include <QCoroTask>

#include "util/app_error.h"

namespace kolvex {

// A sign-in the platform refused, or whose reply carried no token: its message is meant for the
// collector and is shown as it is. Any other failure is shown as a general message.
class SignInRefused : public AppError {
public:
    using AppError::AppError;
};

// The two sign-in operations the login screen starts.
class SignInActions {
public:
    virtual ~SignInActions() = default;

    // Email and password sign-in; the email arrives trimmed, the password as typed.
    virtual QCoro::Task<> login(QString email, QString password) = 0;
    // Google sign-in; false when the collector cancelled the account choice.
    virtual QCoro::Task<bool> loginGoogle() = 0;
};

}  // namespace kolvex
