/*
 * Checks the login controller's rules with no network, by giving it a FakeSignIn whose operations
 * stay suspended until the test calls release(). A typical test submits or starts Google, looks at
 * the busy state and the recorded calls while the operation hangs, then releases it with a result
 * or an exception and waits for the controller to become idle. Input that fails validation must
 * stop before it reaches the fake. The fake is passed by reference and so is declared before the
 * controller, which makes it the last of the two to be destroyed.
 */
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "fake_sign_in.h"
#include "screens/login_controller.h"
#include "support/test_support.h"

using kolvex::SignInRefused;
using kolvex::LoginController;
using kolvex::test::FakeSignIn;

class TestLoginController : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on the edges of two rules: the email is judged after trimming, the password by
    // its full length, spaces included. Six spaces therefore pass, while " 123 " has five
    // characters and fails.
    void validation_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");  // "" = valid

        // Taken from the controller, so a change of wording or a translation does not break the
        // rows.
        const QString badEmail = LoginController::invalidEmailMessage();
        const QString shortPassword = LoginController::shortPasswordMessage();
        QTest::newRow("valid") << "a@b.c" << "secret" << "";
        QTest::newRow("no at sign") << "collector.example.com" << "secret" << badEmail;
        QTest::newRow("empty email") << "" << "secret" << badEmail;
        QTest::newRow("email of spaces") << "     " << "secret" << badEmail;
        QTest::newRow("spaces around a valid email") << "  a@b.c  " << "secret" << "";
        QTest::newRow("password of 6") << "a@b.c" << "123456" << "";
        QTest::newRow("password of 5") << "a@b.c" << "12345" << shortPassword;
        QTest::newRow("password of 6 spaces") << "a@b.c" << "      " << "";
        QTest::newRow("password of 5 with spaces") << "a@b.c" << " 123 " << shortPassword;
        // "1" is too short as well, but one message is shown at a time and the email is checked
        // first.
        QTest::newRow("both fail: email message only") << "nope" << "1" << badEmail;
    }

    void validation()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, expected);

        FakeSignIn fake;
        LoginController controller(fake);
        QSignalSpy messageSpy(&controller, &LoginController::messageChanged);
        controller.submit(email, password);

        QCOMPARE(controller.message(), expected);
        // An empty expected text stands for valid input, so the presence of a validation error
        // must mirror it.
        QCOMPARE(controller.validationError().has_value(), !expected.isEmpty());
        // A valid submit leaves the message empty as it was and must not signal; an invalid one
        // goes from empty to a text, which is one change.
        QCOMPARE(messageSpy.count(), expected.isEmpty() ? 0 : 1);
        if (expected.isEmpty()) {
            // Valid input goes out: email trimmed, password exactly as typed.
            QCOMPARE(fake.calls.size(), 1);
            QCOMPARE(fake.calls[0].kind, QStringLiteral("login"));
            QCOMPARE(fake.calls[0].email, email.trimmed());
            QCOMPARE(fake.calls[0].password, password);
            QVERIFY(controller.busy());
            // The login is still suspended in the fake; let it end and the controller settle
            // before both go out of scope.
            fake.release();
            QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 5000));
        } else {
            QVERIFY(fake.calls.isEmpty());
            QVERIFY(!controller.busy());
        }
    }

    void busyWhileSigningIn()
    {
        FakeSignIn fake;
        LoginController controller(fake);
        QSignalSpy busySpy(&controller, &LoginController::busyChanged);

        controller.submit(QStringLiteral("a@b.c"), QStringLiteral("secret"));
        QVERIFY(controller.busy());
        // submit() turns busy on before it returns, so the signal has already been counted without
        // running the event loop.
        QCOMPARE(busySpy.count(), 1);
        QCOMPARE(controller.message(), QString());

        fake.release();  // success: nothing to show, the app root takes over
        QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 5000));
        // The second change is the return to idle. Success is reported by nothing else: no message
        // and no error.
        QCOMPARE(busySpy.count(), 2);
        QCOMPARE(controller.message(), QString());
        QVERIFY(!controller.error());
    }

    void failureMessages_data()
    {
        QTest::addColumn<bool>("google");
        QTest::addColumn<int>("failure");  // 0 refused (message shown as is), 1 other error
        QTest::addColumn<QString>("expected");

        QTest::newRow("login refused") << false << 0 << "Invalid email or password";
        QTest::newRow("login other failure") << false << 1 << LoginController::signInFailedMessage();
        QTest::newRow("google refused") << true << 0 << "Invalid email or password";
        QTest::newRow("google other failure") << true << 1 << LoginController::googleFailedMessage();
    }

    void failureMessages()
    {
        // Google and password sign-in run the same check, as a refusal's own text is shown for
        // both, while other failures get a general text that differs between the two.
        QFETCH(bool, google);
        QFETCH(int, failure);
        QFETCH(QString, expected);

        FakeSignIn fake;
        LoginController controller(fake);
        if (google)
            controller.signInWithGoogle();
        else
            controller.submit(QStringLiteral("a@b.c"), QStringLiteral("secret"));
        QVERIFY(controller.busy());

        // The fake calls this inside its coroutine once it resumes, so the exception reaches the
        // controller through its co_await, as a failure of a real operation would.
        fake.release([failure] {
            if (failure == 0)
                throw SignInRefused(QStringLiteral("Invalid email or password"));
            // This text is for no user: the expected message is the controller's general one, not
            // "connection refused".
            throw std::runtime_error("connection refused");
        });
        QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 5000));
        QCOMPARE(controller.message(), expected);
        // message() can come from a validation error or from a sign-in error. Here it must be the
        // latter, so the former stays unset.
        QVERIFY(!controller.validationError());
    }

    void googleCancelReturnsToIdleWithoutMessage()
    {
        FakeSignIn fake;
        LoginController controller(fake);
        controller.signInWithGoogle();
        QVERIFY(controller.busy());
        // No exception and a result of false: that is how loginGoogle() reports that the user
        // backed out.
        fake.release({}, false);
        QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 5000));
        QCOMPARE(controller.message(), QString());
        QVERIFY(!controller.error());
    }

    void googleClearsMessagesAndSkipsValidation()
    {
        FakeSignIn fake;
        LoginController controller(fake);

        controller.submit(QStringLiteral("not-an-email"), QString());
        QCOMPARE(controller.message(), LoginController::invalidEmailMessage());

        // Created after the refused submit, so it counts just the clearing of that message and not
        // its appearance.
        QSignalSpy messageSpy(&controller, &LoginController::messageChanged);
        controller.signInWithGoogle();
        QCOMPARE(controller.message(), QString());
        QCOMPARE(messageSpy.count(), 1);
        // One call in total also proves that the refused submit never reached the fake, and that
        // the bad email did not hold Google back.
        QCOMPARE(fake.calls.size(), 1);
        QCOMPARE(fake.calls[0].kind, QStringLiteral("google"));
        fake.release({}, true);
        QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 5000));
    }

    void nextSubmitClearsSignInError()
    {
        FakeSignIn fake;
        LoginController controller(fake);
        controller.submit(QStringLiteral("a@b.c"), QStringLiteral("secret"));
        // Leaves a sign-in error behind, the state that the next two submits have to replace and
        // then clear.
        fake.release([] { throw SignInRefused(QStringLiteral("No token in response")); });
        QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 5000));
        QCOMPARE(controller.message(), QStringLiteral("No token in response"));

        // A validation error takes the box; once fixed, the next valid submit clears it.
        controller.submit(QStringLiteral("a@b.c"), QStringLiteral("123"));
        QCOMPARE(controller.message(), LoginController::shortPasswordMessage());
        // The old sign-in error is dropped, not merely hidden behind the validation message, so it
        // cannot come back once the input is valid.
        QVERIFY(!controller.error());
        controller.submit(QStringLiteral("a@b.c"), QStringLiteral("123456"));
        // Cleared as soon as the attempt starts, while its login is still waiting in the fake.
        QCOMPARE(controller.message(), QString());
        QVERIFY(controller.busy());
        fake.release();
        QVERIFY(kolvex::test::waitUntil([&] { return !controller.busy(); }, 5000));
    }

    void staysBusyUntilEveryAttemptEnds()
    {
        // Return in a field is not blocked while busy: a second sign-in may start.
        FakeSignIn fake;
        LoginController controller(fake);
        controller.submit(QStringLiteral("a@b.c"), QStringLiteral("secret"));
        controller.submit(QStringLiteral("a@b.c"), QStringLiteral("secret"));
        QCOMPARE(fake.calls.size(), 2);
        QCOMPARE(fake.pending, 2);
        QVERIFY(controller.busy());

        // One signal resumes both waiting logins, and both throw. Whichever ends last, the message
        // is the same, so the check does not depend on their order.
        fake.release([] { throw SignInRefused(QStringLiteral("Too many attempts")); });
        // Idle is right only when both attempts have ended, so the pending count is checked along
        // with it.
        QVERIFY(kolvex::test::waitUntil([&] { return fake.pending == 0 && !controller.busy(); }, 5000));
        QCOMPARE(controller.message(), QStringLiteral("Too many attempts"));
    }

    void controllerGoneBeforeSignInEnds()
    {
        FakeSignIn fake;
        auto controller = std::make_unique<LoginController>(fake);
        controller->submit(QStringLiteral("a@b.c"), QStringLiteral("secret"));
        controller->signInWithGoogle();
        QCOMPARE(fake.pending, 2);
        // Both operations are still suspended in the fake, which outlives the controller. When
        // they resume and throw, their continuation must not touch the destroyed object.
        controller.reset();  // the screen went away while signing in
        fake.release([] { throw SignInRefused(QStringLiteral("late")); });
        // With no controller left to ask, the fake's count is the sign that both coroutines ran
        // on. It drops before the outcome is thrown.
        QVERIFY(kolvex::test::waitUntil([&] { return fake.pending == 0; }, 5000));
    }

    void passwordVisibility()
    {
        FakeSignIn fake;
        LoginController controller(fake);
        QSignalSpy spy(&controller, &LoginController::obscurePasswordChanged);
        // The password starts hidden; each toggle flips it and signals once, so two toggles end
        // where they began.
        QVERIFY(controller.obscurePassword());
        controller.togglePasswordVisibility();
        QVERIFY(!controller.obscurePassword());
        controller.togglePasswordVisibility();
        QVERIFY(controller.obscurePassword());
        QCOMPARE(spy.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLoginController)
#include "tst_login_controller.moc"
