#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroSignal>
#include <QCoroTask>

#include <exception>
#include <functional>

#include "screens/sign_in_actions.h"

namespace kolvex::test {

// Sign-in operations that wait until the test releases them, then end as the test says.
class FakeSignIn : public QObject, public SignInActions {
    Q_OBJECT
public:
    struct Call {
        QString kind;  // "login" or "google"
        QString email;
        QString password;
    };

    QList<Call> calls;
    int pending = 0;

    // Ends every waiting call: `outcome` throws to fail; for Google its result is `signedIn`.
    void release(std::function<void()> outcome = {}, bool signedIn = true)
    {
        m_outcome = std::move(outcome);
        m_signedIn = signedIn;
        emit released();
    }

    QCoro::Task<> login(QString email, QString password) override
    {
        calls.append({QStringLiteral("login"), email, password});
        ++pending;
        co_await qCoro(this, &FakeSignIn::released);
        --pending;
        if (m_outcome)
            m_outcome();
    }

    QCoro::Task<bool> loginGoogle() override
    {
        calls.append({QStringLiteral("google"), {}, {}});
        ++pending;
        co_await qCoro(this, &FakeSignIn::released);
        --pending;
        if (m_outcome)
            m_outcome();
        co_return m_signedIn;
    }

signals:
    void released();

private:
    std::function<void()> m_outcome;
    bool m_signedIn = true;
};

}  // namespace kolvex::test
