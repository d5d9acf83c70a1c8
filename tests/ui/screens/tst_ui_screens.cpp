/*
 * Loads single screens of the Kolvex.Ui module into a real window and checks their layout, input
 * handling, accessibility and translations. A login test builds the fake sign-in, then the
 * controller on it, then the Scene, so destruction runs the other way and the QML bindings go
 * before the controller they read. Tests drive controls by mouse and key or call the controller
 * directly, then read QML properties back by objectName. Translators and environment variables are
 * process-wide, so the tests that set them undo it in a scope guard.
 */
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTranslator>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "../a11y_walk.h"
#include "../login_controller/fake_sign_in.h"
#include "config/app_version.h"
#include "fonts.h"
#include "screens/login_controller.h"
#include "support/test_support.h"
#include "translations.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)

using kolvex::LoginController;
using kolvex::test::FakeSignIn;

namespace {

// One window holding `body` (QML with the Kolvex.Ui import), shown offscreen.
struct Scene {
    // Declared before the window so that it is destroyed after it: the QML objects in the window
    // need their engine for as long as they live.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    // Returns false when the QML has errors, when its root is not a window, or when the window is
    // not exposed in time. The controller is only borrowed and may be null for screens that do not
    // use one.
    bool load(const QByteArray &body, int width, int height, QObject *controller = nullptr)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Set before create(), so that a binding to loginController finds its value the first time
        // it is evaluated.
        engine.rootContext()->setContextProperty(QStringLiteral("loginController"), controller);
        // The body lands directly inside ApplicationWindow, so it can hold handlers such as
        // Component.onCompleted as well as items. For 780 by 560 the size line reads "width: 780;
        // height: 560".
        const QByteArray source = "import QtQuick\nimport QtQuick.Controls.Basic\nimport Kolvex.Ui\n"
                                  "ApplicationWindow {\n  width: " + QByteArray::number(width)
                                  + "; height: " + QByteArray::number(height)
                                  + "\n  color: KolTokens.canvas\n" + body + "\n}\n";
        QQmlComponent component(&engine);
        // The source comes from memory; the URL names it in error messages and is the base for
        // relative paths.
        component.setData(source, QUrl(QStringLiteral("qrc:/kolvex-test/Scene.qml")));
        QObject *object = component.create();
        if (!object) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        // The object made by create() belongs to the caller, and from here the unique_ptr owns it.
        // The cast gives null for a root that is not a window.
        window.reset(qobject_cast<QQuickWindow *>(object));
        if (!window)
            return false;
        window->show();
        // Mouse clicks, key presses and grabs in the tests rely on the window being exposed, so
        // nothing goes on before that.
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Gives the first descendant with this objectName that is also a T, or null. With the default
    // type only visual items match, which is why the dialog tests search for a QObject instead.
    template <typename T = QQuickItem>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }

    void click(QQuickItem *item) const
    {
        // The centre is taken in the item's own coordinates and mapped to the scene: an unscaled
        // 100 by 40 item at (20, 30) is clicked at (70, 50). The event goes to the window, so an
        // item lying on top would receive it instead.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Grabs the window, writes it under the screenshot folder and checks that it is the window's
    // size and not blank.
    void shoot(const QString &name) const
    {
        // A failed check in here returns from shoot() only: the test is marked as failed, but the
        // calling test function goes on with its next line.
        QVERIFY(QQuickTest::qWaitForPolish(window.get()));  // pending polish and layout done first
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        // The grabbed image is measured in device pixels. At a ratio of 1.5 a window of 1180 by
        // 780 must give 1770 by 1170.
        const qreal dpr = window->effectiveDevicePixelRatio();
        QCOMPARE(image.size(), QSize(qRound(window->width() * dpr), qRound(window->height() * dpr)));

        QSet<QRgb> colours;
        // Every third pixel in both directions is enough to count colours: 1180 by 780 at ratio 1
        // takes 394 by 260 samples instead of 920,400 pixels.
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        }
        // A window showing nothing but its canvas colour would count one; the smoothed edges of
        // text and shapes bring a drawn screen well above that.
        QVERIFY2(colours.size() >= 20, qPrintable(QStringLiteral("%1 shows only %2 colours").arg(name).arg(colours.size())));

        // Without the variable the images go to a screenshots folder under the current directory.
        // A test that reuses a name overwrites the earlier image.
        const QString dir = qEnvironmentVariable("KOLVEX_SCREENSHOT_DIR", QDir::currentPath() + QStringLiteral("/screenshots"));
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

// The name loginController is the context property that load() sets. The screen fills the window,
// so the expected positions below follow from the window size alone.
const QByteArray loginBody = "LoginScreen { anchors.fill: parent; controller: loginController }";

}  // namespace

class TestUiScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fonts come before any scene, since text widths, and with them the layout and the
        // screenshots, depend on the families found.
        const QStringList families = kolvex::ui::loadFonts();
        QVERIFY(families.contains(QStringLiteral("Work Sans")));
        QVERIFY(families.contains(QStringLiteral("JetBrains Mono")));
        // Has to run before loginScreen() compares the footer with appVersion().
        kolvex::initAppVersion();
    }

    void loginScreen()
    {
        FakeSignIn fake;
        LoginController controller(fake);
        Scene scene;
        QVERIFY(scene.load(loginBody, 1180, 780, &controller));
        scene.shoot(QStringLiteral("login"));

        // The two panes share the width 105 : 100; the hero card keeps 16 on every side.
        auto *formPane = scene.find(QStringLiteral("formPane"));
        auto *hero = scene.find(QStringLiteral("heroCard"));
        QVERIFY(formPane && hero);
        // 1180 * 105 / 205 is 604.39, rounded to 604. The card then starts at 620, ends at 1164
        // and is 748 high.
        QCOMPARE(formPane->width(), qreal(qRound(1180 * 105.0 / 205)));
        QCOMPARE(hero->x(), formPane->width() + 16);
        QCOMPARE(hero->y(), qreal(16));
        QCOMPARE(hero->x() + hero->width(), qreal(1180 - 16));
        QCOMPARE(hero->height(), qreal(780 - 32));

        auto *footer = scene.find(QStringLiteral("footerText"));
        QVERIFY(footer);
        // The separator and the space at the end belong to the expected text.
        QCOMPARE(footer->property("text").toString(), kolvex::appVersion() + QStringLiteral(" · Linux · "));
    }

    void loginScreenAtMinimumSize()
    {
        FakeSignIn fake;
        LoginController controller(fake);
        Scene scene;
        QVERIFY(scene.load(loginBody, 780, 560, &controller));
        // Five characters break the password rule while the email is valid. The form is therefore
        // measured below with its message set, not just in its empty state.
        controller.submit(QStringLiteral("collector@example.com"), QStringLiteral("12345"));
        QCOMPARE(controller.message(), LoginController::shortPasswordMessage());
        scene.shoot(QStringLiteral("login-small"));

        // Everything of the form stays inside the window, down to the footer.
        auto *footer = scene.find(QStringLiteral("footerText"));
        auto *google = scene.find(QStringLiteral("googleButton"));
        QVERIFY(footer && google);
        QVERIFY(footer->mapToScene(QPointF(0, footer->height())).y() <= 560);
        // The Google button must end above the top of the footer, so the two cannot overlap when
        // height is short.
        QVERIFY(google->mapToScene(QPointF(0, google->height())).y() < footer->mapToScene(QPointF(0, 0)).y());
    }

    void loginScreenShowsMessagesAndBusy()
    {
        FakeSignIn fake;
        LoginController controller(fake);
        Scene scene;
        QVERIFY(scene.load(loginBody, 1180, 780, &controller));
        auto *email = scene.find(QStringLiteral("emailField"));
        auto *password = scene.find(QStringLiteral("passwordField"));
        auto *signIn = scene.find(QStringLiteral("signInButton"));
        auto *google = scene.find(QStringLiteral("googleButton"));
        auto *messageBox = scene.find(QStringLiteral("messageBox"));
        auto *messageText = scene.find(QStringLiteral("messageText"));
        QVERIFY(email && password && signIn && google && messageBox && messageText);
        QVERIFY(!messageBox->isVisible());

        // Validation through the button: only the email message when both rules fail.
        email->setProperty("text", QStringLiteral("not an email"));
        password->setProperty("text", QStringLiteral("123"));
        scene.click(signIn);
        QVERIFY(messageBox->isVisible());
        QCOMPARE(messageText->property("text").toString(), LoginController::invalidEmailMessage());
        // A form that fails validation must stop in the controller and never reach the sign-in
        // service.
        QVERIFY(fake.calls.isEmpty());
        scene.shoot(QStringLiteral("login-validation"));

        // Return in the password field submits, trimmed email, password as typed; both buttons
        // are disabled while busy.
        email->setProperty("text", QStringLiteral("  collector@example.com "));
        password->setProperty("text", QStringLiteral(" pass word "));
        // The key event goes to whichever item has the active focus, so the password field needs
        // it first.
        password->forceActiveFocus();
        QTest::keyClick(scene.window.get(), Qt::Key_Return);
        // The fake holds the attempt open until release(), which gives the test time to look at
        // the busy state.
        QCOMPARE(fake.calls.size(), 1);
        QCOMPARE(fake.calls[0].email, QStringLiteral("collector@example.com"));
        QCOMPARE(fake.calls[0].password, QStringLiteral(" pass word "));
        // The validation message from the attempt before has to go as soon as a new one starts.
        QVERIFY(!messageBox->isVisible());
        QVERIFY(!signIn->isEnabled());
        QVERIFY(!google->isEnabled());
        QVERIFY(signIn->property("busy").toBool());
        scene.shoot(QStringLiteral("login-busy"));

        // Ends the held attempt with this exception, whose text the screen must then show. The
        // outcome arrives through the event loop, so the test waits for the button to become
        // enabled again.
        fake.release([] { throw kolvex::SignInRefused(QStringLiteral("Invalid email or password")); });
        QVERIFY(kolvex::test::waitUntil([&] { return signIn->isEnabled(); }, 5000));
        QVERIFY(google->isEnabled());
        QCOMPARE(messageText->property("text").toString(), QStringLiteral("Invalid email or password"));
        // The fields keep their content after a failed attempt.
        QCOMPARE(email->property("text").toString(), QStringLiteral("  collector@example.com "));
        scene.shoot(QStringLiteral("login-error"));

        // The eye flips the password between bullets and text.
        auto *eye = scene.find(QStringLiteral("eyeButton"));
        QVERIFY(eye);
        QCOMPARE(password->property("echoMode").toInt(), 2);  // TextInput.Password
        scene.click(eye);
        QCOMPARE(password->property("echoMode").toInt(), 0);  // TextInput.Normal
        // The flag lives in the controller, so this shows that the click went through it and did
        // not just change the field.
        QVERIFY(!controller.obscurePassword());

        // "Continue with Google" clears the message; a cancel ends with none.
        scene.click(google);
        QCOMPARE(fake.calls.size(), 2);
        QCOMPARE(fake.calls[1].kind, QStringLiteral("google"));
        QVERIFY(!messageBox->isVisible());
        // Finishes the second attempt as a cancel: no exception is thrown, so there is no text to
        // show.
        fake.release({}, false);
        QVERIFY(kolvex::test::waitUntil([&] { return signIn->isEnabled(); }, 5000));
        QVERIFY(!messageBox->isVisible());
    }

    // What a screen reader is handed: every interactive node of the login screen has a name,
    // with its error shown too.
    void loginAccessibleTree()
    {
        FakeSignIn fake;
        LoginController controller(fake);
        Scene scene;
        QVERIFY(scene.load(loginBody, 1180, 780, &controller));
        const auto nodes = kolvex::test::accessibleNodes(scene.window.get());
        // The names are joined before the comparison so that a failure prints the offending nodes
        // instead of a bare count.
        QCOMPARE(kolvex::test::unnamedInteractive(nodes).join(u"|"), QString());
        // Keeps the check above from passing on an empty tree. Six is also the number of Tab stops
        // that loginTabOrder() expects.
        QVERIFY2(kolvex::test::namedInteractiveCount(nodes) >= 6,
                 qPrintable(QString::number(kolvex::test::namedInteractiveCount(nodes))));
        qInfo("login: %d named interactive nodes", kolvex::test::namedInteractiveCount(nodes));

        // The password field is a password edit (a screen reader does not echo it) and still
        // says what it is for.
        QAccessibleInterface *password = QAccessible::queryAccessibleInterface(scene.find(QStringLiteral("passwordField")));
        QVERIFY(password);
        QCOMPARE(password->role(), QAccessible::EditableText);
        QVERIFY(password->state().passwordEdit);
        QCOMPARE(kolvex::test::spokenName(password), QStringLiteral("Password"));

        controller.submit(QStringLiteral("not an email"), QStringLiteral("123456"));
        // The message becomes visible through bindings, so the check is repeated until it holds or
        // times out.
        QTRY_VERIFY(scene.find(QStringLiteral("messageBox"))->isVisible());
        QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(scene.find(QStringLiteral("messageBox")));
        QVERIFY(alert);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QCOMPARE(alert->text(QAccessible::Name), LoginController::invalidEmailMessage());
        // The tree is collected again, because the nodes gathered above describe the screen before
        // the message appeared.
        QCOMPARE(kolvex::test::unnamedInteractive(kolvex::test::accessibleNodes(scene.window.get())).join(u"|"), QString());
    }

    // Tab walks the form in visual order and comes round; Shift+Tab walks it back; Enter on a
    // focused button activates it; the ring shows on the focused control.
    void loginTabOrder()
    {
        FakeSignIn fake;
        LoginController controller(fake);
        Scene scene;
        QVERIFY(scene.load(loginBody, 1180, 780, &controller));
        auto *email = scene.find(QStringLiteral("emailField"));
        QStringList withoutRing;
        // Walks from the email field with Tab and collects the spoken names in order; controls
        // that show no focus ring are gathered separately in withoutRing.
        const QStringList ring = kolvex::test::tabRing(scene.window.get(), email, &withoutRing);
        QVERIFY2(withoutRing.isEmpty(), qPrintable(QStringLiteral("no focus ring on: ") + withoutRing.join(QStringLiteral(", "))));
        const QStringList expected{QStringLiteral("Email"), QStringLiteral("Password"), QStringLiteral("Show password"),
                                   QStringLiteral("Sign in"), QStringLiteral("Continue with Google"),
                                   QStringLiteral("Privacy")};
        QCOMPARE(ring, expected);

        // The walk ends where it began, on the email field, so one step back must wrap round to
        // the last stop, the privacy link.
        QTest::keyClick(scene.window.get(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(scene.window->activeFocusItem(), scene.find(QStringLiteral("privacyLink")));

        // Enter on the focused eye button shows the password; the focus ring shows.
        scene.find(QStringLiteral("eyeButton"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(scene.window.get(), Qt::Key_Return);
        QVERIFY(!controller.obscurePassword());
        scene.shoot(QStringLiteral("login-focus-ring"));
        // Space activates the button as Return did, and the second flip hides the password again.
        QTest::keyClick(scene.window.get(), Qt::Key_Space);
        QVERIFY(controller.obscurePassword());
    }

    // In German the screen shows the German catalog's texts, the controller's messages included.
    void loginInGerman()
    {
        // Installed before the scene is created, so that its texts are translated when they are
        // first evaluated.
        QVERIFY(kolvex::ui::installTranslators(QLocale(QLocale::German, QLocale::Germany)));
        // Declared before the scene and controller, so it runs after both are gone, and also when
        // a check returns early. Without it the later tests would see German texts.
        const auto cleanup = qScopeGuard([] {
            for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>()) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
        });
        FakeSignIn fake;
        LoginController controller(fake);
        Scene scene;
        QVERIFY(scene.load(loginBody, 1180, 780, &controller));
        controller.submit(QStringLiteral("not an email"), QStringLiteral("123456"));
        // All three items are checked for null first, with the missing name as the message,
        // because the comparisons below dereference them.
        for (const char *name : {"welcomeTitle", "signInButton", "messageText"})
            QVERIFY2(scene.find(QString::fromLatin1(name)), name);
        QCOMPARE(scene.find(QStringLiteral("welcomeTitle"))->property("text").toString(), QStringLiteral("Willkommen zurück."));
        QCOMPARE(scene.find(QStringLiteral("signInButton"))->property("text").toString(), QStringLiteral("Anmelden"));
        QCOMPARE(scene.find(QStringLiteral("messageText"))->property("text").toString(),
                 QStringLiteral("Bitte gib eine gültige E-Mail-Adresse ein."));
        scene.shoot(QStringLiteral("login-de"));
    }

    // The pseudo-locale (every text 40 % longer, in brackets) at the smallest window: every text
    // is translated (bracketed) and none is cut off, but for the allow-listed ones that elide
    // by design.
    void loginPseudoLocaleAtMinimumSize()
    {
        // Has to be set before installTranslators() runs, as the pseudo-locale is chosen by this
        // variable and not by an argument.
        qputenv("KOLVEX_PSEUDO_LOCALE", "1");
        QVERIFY(kolvex::ui::installTranslators());
        // Undoes both the variable and the translators, since either one left behind would change
        // the tests that follow.
        const auto cleanup = qScopeGuard([] {
            qunsetenv("KOLVEX_PSEUDO_LOCALE");
            for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>()) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
        });
        FakeSignIn fake;
        LoginController controller(fake);
        Scene scene;
        QVERIFY(scene.load(loginBody, 780, 560, &controller));
        // An invalid email puts the error message on the screen, so its text goes through the
        // checks below too.
        controller.submit(QStringLiteral("not an email"), QStringLiteral("123456"));
        // Positions and the truncated flag are only final once pending layout is done.
        QVERIFY(QQuickTest::qWaitForPolish(scene.window.get()));
        scene.shoot(QStringLiteral("login-pseudo"));

        // Texts that are not the app's own words: the version and platform line.
        const QSet<QString> allowed{QStringLiteral("footerText")};
        const QRectF windowRect(0, 0, scene.window->width(), scene.window->height());
        QStringList clipped, untranslated;
        for (QQuickItem *item : scene.window->contentItem()->findChildren<QQuickItem *>()) {
            // The C++ class of Text is private to Qt, so it is matched by name; types derived from
            // it, such as Label, match as well.
            if (!item->inherits("QQuickText") || !item->isVisible() || allowed.contains(item->objectName()))
                continue;
            const QString text = item->property("text").toString();
            if (text.trimmed().isEmpty())
                continue;
            // Hidden inside an invisible parent.
            bool shown = true;
            // isVisible() already takes the parents into account, but opacity() gives only the
            // item's own value. A text at opacity 1 inside a parent at 0 is found only by walking
            // up.
            for (QQuickItem *p = item; p; p = p->parentItem())
                shown = shown && p->isVisible() && p->opacity() > 0;
            if (!shown)
                continue;
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // The rectangle is shrunk by one pixel on each side to forgive fractional positions:
            // in a window 780 wide, a text from -0.5 to 780.5 still passes, one reaching 782 does
            // not.
            if (item->property("truncated").toBool() || !windowRect.contains(rect.adjusted(1, 1, -1, -1)))
                clipped.append(text);
            // Only texts with two Latin letters in a row count as words, so a lone symbol or a
            // number needs no brackets.
            static const QRegularExpression word(QStringLiteral("[A-Za-z]{2}"));
            if (!text.contains(u'[') && text.contains(word))
                untranslated.append(text);
        }
        QCOMPARE(clipped.join(u"|"), QString());
        QCOMPARE(untranslated.join(u"|"), QString());
    }

    void emptyState()
    {
        Scene scene;
        QVERIFY(scene.load("EmptyState { id: empty; objectName: \"emptyState\"; anchors.fill: parent;"
                           " userLabel: \"collector@example.com\" }",
                           1180, 780));
        scene.shoot(QStringLiteral("empty-state"));

        // Every control named, reached with Tab in visual order, each showing its ring.
        QCOMPARE(kolvex::test::unnamedInteractive(kolvex::test::accessibleNodes(scene.window.get())).join(u"|"), QString());
        QStringList withoutRing;
        const QStringList ring = kolvex::test::tabRing(scene.window.get(), scene.find(QStringLiteral("signOutButton")), &withoutRing);
        QCOMPARE(ring, QStringList({QStringLiteral("Sign out"), QStringLiteral("Browse Kolvex"),
                                    QStringLiteral("Refresh collection"), QStringLiteral("Switch account")}));
        QVERIFY2(withoutRing.isEmpty(), qPrintable(QStringLiteral("no focus ring on: ") + withoutRing.join(QStringLiteral(", "))));

        auto *empty = scene.find<QQuickItem>(QStringLiteral("emptyState"));
        QVERIFY(empty);
        // The signals are declared in QML and have no C++ member to point to, hence the string
        // form of the spy.
        QSignalSpy signOut(empty, SIGNAL(signOut()));
        QSignalSpy refresh(empty, SIGNAL(refresh()));
        scene.click(scene.find(QStringLiteral("switchAccountLink")));
        scene.click(scene.find(QStringLiteral("signOutButton")));
        scene.click(scene.find(QStringLiteral("refreshButton")));
        // "Switch account" and "Sign out" both raise signOut, so three clicks give two of these
        // and one refresh.
        QCOMPARE(signOut.count(), 2);
        QCOMPARE(refresh.count(), 1);
    }

    void emptyStateWithoutLabel()
    {
        Scene scene;
        QVERIFY(scene.load("EmptyState { anchors.fill: parent }", 780, 560));
        scene.shoot(QStringLiteral("empty-state-small"));
        auto *label = scene.find(QStringLiteral("userLabelText"));
        QVERIFY(label);
        // With no userLabel given the item still exists, and its text must be empty, not a word
        // such as "undefined".
        QCOMPARE(label->property("text").toString(), QString());
    }

    // Each row runs helpDialog() once. The screenshot names differ so that the low window does not
    // overwrite the roomy one.
    void helpDialog_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("shot");
        QTest::newRow("roomy window") << 780 << "help-dialog";
        QTest::newRow("low window") << 420 << "help-dialog-low";
    }

    void helpDialog()
    {
        QFETCH(int, height);
        QFETCH(QString, shot);

        Scene scene;
        QVERIFY(scene.load("HelpDialog { id: help; objectName: \"helpDialog\" }\n"
                           "Component.onCompleted: help.open()",
                           1180, height));
        // Looked up as a plain QObject, since a popup of Qt Quick Controls is not a QQuickItem and
        // find() with its default type would miss it.
        auto *dialog = scene.window->findChild<QObject *>(QStringLiteral("helpDialog"));
        QVERIFY(dialog);
        // A popup counts as opened only after its enter transition, so the size and the screenshot
        // below show the final state.
        QVERIFY(kolvex::test::waitUntil([&] { return dialog->property("opened").toBool(); }, 5000));
        scene.shoot(shot);

        const qreal dialogHeight = dialog->property("height").toReal();
        // The dialog may take 80 % of the window: 624 of 780 or 336 of 420. The half pixel allows
        // for rounding.
        QVERIFY2(dialogHeight <= height * 0.8 + 0.5, qPrintable(QString::number(dialogHeight)));
        auto *gotIt = scene.find(QStringLiteral("gotItButton"));
        QVERIFY(gotIt);
        // "Got it" stays inside the dialog, also when the text has to scroll.
        const QPointF bottom = gotIt->mapToScene(QPointF(0, gotIt->height()));
        QVERIFY(bottom.y() <= height);

        const QString text = scene.find(QStringLiteral("helpBody"))->property("text").toString();
        // Paragraphs are separated by a blank line, so index 4 is the last of the five.
        const QStringList paragraphs = text.split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), 5);
        QVERIFY(paragraphs[0].endsWith(QStringLiteral("Kolvex servers. ")));
        QVERIFY(paragraphs[4].startsWith(QStringLiteral("NOTE: ")));

        // A click outside closes it.
        QTest::mouseClick(scene.window.get(), Qt::LeftButton, {}, QPoint(8, 8));
        // The property turns false only when the exit transition is over, so it has to be waited
        // for.
        QVERIFY(kolvex::test::waitUntil([&] { return !dialog->property("visible").toBool(); }, 5000));
    }

    void helpDialogCloseControls()
    {
        Scene scene;
        QVERIFY(scene.load("HelpDialog { id: help; objectName: \"helpDialog\" }\n"
                           "Component.onCompleted: help.open()",
                           1180, 780));
        auto *dialog = scene.window->findChild<QObject *>(QStringLiteral("helpDialog"));
        for (const QString &control : {QStringLiteral("closeButton"), QStringLiteral("gotItButton")}) {
            // The second round needs this call because the first one closed the dialog; in the
            // first, onCompleted has already asked it to open.
            QMetaObject::invokeMethod(dialog, "open");
            QVERIFY(kolvex::test::waitUntil([&] { return dialog->property("opened").toBool(); }, 5000));
            scene.click(scene.find(control));
            QVERIFY2(kolvex::test::waitUntil([&] { return !dialog->property("visible").toBool(); }, 5000),
                     qPrintable(control));
        }
    }
};

QTEST_MAIN(TestUiScreens)
#include "tst_ui_screens.moc"
