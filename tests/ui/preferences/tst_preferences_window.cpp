// The Preferences window as a keyboard user meets it: Ctrl+, on the dashboard screen (and the
// "Sync across devices" card) opens it; Tab reaches every control of every page, each with a role
// and a name; Enter and Space work them; Esc closes the window. Writes PNGs of its pages to
// build/screenshots/.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

#include "dashboard/dashboard_controller.h"
#include "fonts.h"
#include "ipfs/kubo_service.h"
#include "network/network_settings.h"
#include "network/preferences_controller.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "support/pin_peers.h"
#include "support/test_support.h"
#include "util/plural_forms.h"

// The QML modules are linked in statically. Without these references the linker could drop the
// plugins, and the imports would fail at run time.
Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_PreferencesPlugin)

using namespace kolvex;
using namespace kolvex::test;

namespace {

// The smallest host for the dashboard screen. Both properties are required, so creating the window
// without either controller is an error; initTestCase() passes them as initial properties.
const char *const kWindowQml = R"(
import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui
import Kolvex.Dashboard

ApplicationWindow {
    id: window
    required property DashboardController controller
    required property PreferencesController preferences
    width: 1100
    height: 760

    DashboardScreen {
        objectName: "screen"
        anchors.fill: parent
        controller: window.controller
        preferences: window.preferences
    }
}
)";

// One halt of the Tab key, described as assistive technology would announce it.
struct Stop {
    QAccessible::Role role;
    QString name;
};

// The accessible role and name of the item that has the focus in window.
Stop focusStop(QQuickWindow *window)
{
    QQuickItem *item = window->activeFocusItem();
    // A missing focus gives NoRole and an empty name, which the checks on role and name then
    // report, instead of a null access here.
    if (!item)
        return {QAccessible::NoRole, QString()};
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    // The class name goes into the text so that a failed comparison tells which item has no
    // accessible interface.
    if (!iface)
        return {QAccessible::NoRole, QStringLiteral("<no accessible: %1>").arg(item->metaObject()->className())};
    return {iface->role(), iface->text(QAccessible::Name)};
}

// Searches the visual tree (loaded pages and delegates are not always QObject children).
QQuickItem *findIn(QQuickItem *item, const QString &name)
{
    // Accepting null lets calls be nested: if the outer item is not found, the inner search just
    // returns null as well.
    if (!item)
        return nullptr;
    // The item itself is tested before its children, depth first, so the first match in the tree
    // wins where a name occurs twice.
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findIn(child, name))
            return found;
    return nullptr;
}

}  // namespace

// All tests share one daemon peer, one home directory and one main window, built in
// initTestCase(). Each test therefore closes Preferences and leaves the settings as it found them,
// since the next one starts from there.
class TestPreferencesWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<KuboPeer> m_daemon;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<ScopedEnv> m_xdg;
    // Plays the app bundle: it holds Resources/kubo, a link to the fake program.
    QTemporaryDir m_bundle;
    std::unique_ptr<PinService> m_service;
    std::unique_ptr<KuboService> m_kubo;
    std::unique_ptr<DashboardController> m_controller;
    std::unique_ptr<PreferencesController> m_preferences;
    // Declared before the window it creates, so it is destroyed after it.
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    // Null as long as the Loader holds no window. A result does not mean that the window is
    // showing: a closed one may still be there, so callers also check isVisible().
    QQuickWindow *preferencesWindow() const
    {
        QQuickItem *loader = findIn(m_window->contentItem(), QStringLiteral("preferencesLoader"));
        return loader ? qobject_cast<QQuickWindow *>(loader->property("item").value<QObject *>()) : nullptr;
    }

    // Tab from where the focus is, once round the window's chain: the stops in order.
    static QList<Stop> tabRound(QQuickWindow *window)
    {
        QList<Stop> stops;
        QQuickItem *first = nullptr;
        // The round ends when the first stop comes up again, which is not added twice, or when the
        // focus is lost. With A, B, C in the chain and the focus on A, the stops are B, C, A. The
        // limit of 40 ends the loop if the focus is trapped in a cycle that leaves out the first
        // stop.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem *item = window->activeFocusItem();
            if (!item || item == first)
                break;
            if (!first)
                first = item;
            stops.append(focusStop(window));
        }
        return stops;
    }

    // Used for comparing rounds and for printing them when a check fails.
    static QStringList names(const QList<Stop> &stops)
    {
        QStringList list;
        for (const Stop &stop : stops)
            list.append(stop.name);
        return list;
    }

    void screenshot(QQuickWindow *window, const QString &name)
    {
        // KOLVEX_SCREENSHOT_DIR overrides the default, which is a screenshots directory under the
        // current one.
        const QString dir = qEnvironmentVariable("KOLVEX_SCREENSHOT_DIR", QDir::currentPath() + QStringLiteral("/screenshots"));
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Ctrl+, in the main window (made the active one, as the user's click would) opens Preferences.
    void openWithKeys(QQuickWindow *&prefs)
    {
        m_window->requestActivate();
        // A shortcut goes to the active window, so the key must wait until the activation has
        // really happened.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(preferencesWindow());
        // QVERIFY returns without a value, so these helpers must be void and the window comes back
        // through the parameter. A failed check leaves just the helper; callers look at
        // currentTestFailed() before they use prefs.
        prefs = preferencesWindow();
        QTRY_VERIFY(prefs->isVisible());
    }

    // Shows a page by its key, without the mouse: "peers" focuses the item named pageTab_peers and
    // presses Space, then waits until the window reports that key as current.
    void showPage(QQuickWindow *prefs, const QString &key)
    {
        auto *tab = findIn(prefs->contentItem(), QStringLiteral("pageTab_") + key);
        QVERIFY(tab);
        // The tab reason makes the item treat the focus as coming from the keyboard, which is what
        // lets controls draw their focus frame.
        tab->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(prefs, Qt::Key_Space);
        QTRY_COMPARE(prefs->property("currentKey").toString(), key);
    }

private slots:
    // The order matters: the home directory and environment come first because the database and
    // settings are opened under them, then the daemon peer, the services on top of it, and finally
    // the window that binds to the controllers.
    void initTestCase()
    {
        kolvex::ui::loadFonts();
        installEnglishPluralForms();
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_home = std::make_unique<TempHome>();
        // With no value for this variable, the XDG rules fall back to .config in the home
        // directory, so the settings follow the temporary home.
        m_xdg = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", std::nullopt);
        // Not the first run: the help dialog, modal, would hold the keys.
        QVERIFY(QDir().mkpath(m_home->file(QStringLiteral(".kolvex-ipfs"))));
        // An empty file is enough, as its presence marks the help as shown.
        QFile marker(m_home->file(QStringLiteral(".kolvex-ipfs/help_shown")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();

        m_daemon = std::make_unique<KuboPeer>();
        QVERIFY2(m_daemon->ready(), qPrintable(m_daemon->failure()));
        m_service = std::make_unique<PinService>(*wait(openAppDatabase()), m_daemon->apiUrl());
        QVERIFY(QDir().mkpath(m_bundle.filePath(QStringLiteral("Resources"))));
        // QFile::link() takes the target first and the link's name second.
        QVERIFY(QFile::link(binPath(QStringLiteral("fake-kubo")), m_bundle.filePath(QStringLiteral("Resources/kubo"))));
        KuboServiceOptions options;
        // The API port is the one the peer already answers on, while the gateway and swarm get
        // ports on which nothing is listening.
        options.apiPort = quint16(m_daemon->apiUrl().port());
        options.gatewayPort = closedPort();
        options.swarmPort = closedPort();
        options.bundleDir = m_bundle.path();
        m_kubo = std::make_unique<KuboService>(options);
        m_preferences = std::make_unique<PreferencesController>(m_kubo.get());
        // Started before the window exists, so the pages find a ready node. If it is not ready,
        // the service's own error text explains the failure.
        wait(m_kubo->start());
        QVERIFY2(m_kubo->status() == KuboStatus::Ready, qPrintable(m_kubo->errorMessage()));

        DashboardOptions dashboard;
        dashboard.kuboService = m_kubo.get();
        // With no collection feeds the dashboard ends up in its Empty view, and that is the view
        // with the "Sync across devices" card the last test needs.
        m_controller = std::make_unique<DashboardController>(std::vector<std::unique_ptr<CollectionFeed>>{},
                                                             m_service.get(), QStringLiteral("uid-prefs"), dashboard);
        QQmlComponent component(&m_engine);
        // The file name does not exist on disk; it gives QML errors a source to point to.
        component.setData(kWindowQml, QUrl(QStringLiteral("preferences_host.qml")));
        QObject *object = component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(m_controller.get())},
             {QStringLiteral("preferences"), QVariant::fromValue<QObject *>(m_preferences.get())}});
        QVERIFY2(object, qPrintable(component.errorString()));
        // The cast gives null if the root object is not a window, which the next check catches.
        m_window.reset(qobject_cast<QQuickWindow *>(object));
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE(m_controller->view(), DashboardController::View::Empty);
    }

    // Takes things down in the reverse of their dependencies: the window first, as its bindings
    // read the controllers, then the controllers before the services they point to, the peer after
    // its clients, and the environment and home last.
    void cleanupTestCase()
    {
        m_window.reset();
        m_controller.reset();
        m_preferences.reset();
        m_kubo.reset();
        m_service.reset();
        m_daemon.reset();
        m_xdg.reset();
        m_home.reset();
    }

    void opensWithCtrlCommaAndEscapeCloses()
    {
        // Nothing has asked for Preferences yet, so the window must not have been created. This
        // holds because this test runs first.
        QVERIFY(!preferencesWindow());
        QQuickWindow *prefs = nullptr;
        openWithKeys(prefs);
        if (QTest::currentTestFailed())
            return;
        // A window of its own, not a popup inside the main one.
        QVERIFY(prefs != m_window.get());
        QCOMPARE(prefs->title(), QStringLiteral("Preferences"));
        QVERIFY(QTest::qWaitForWindowExposed(prefs));

        QTest::keyClick(prefs, Qt::Key_Escape);
        QTRY_VERIFY(!prefs->isVisible());
        // Esc belongs to the Preferences window alone and must not close the dashboard behind it.
        QVERIFY(m_window->isVisible());
    }

    // Each row names a page's key and the controls that must follow the tabs, in Tab order. The
    // keys are those that showPage() turns into object names.
    void everyPageIsReachedWithTabAndNamed_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("controls");  // the page's stops after the three page tabs
        QTest::newRow("This device") << "device" << QStringList{"Copy peer ID"};
        QTest::newRow("Peers") << "peers" << QStringList{"Peer address"};
        QTest::newRow("Network fetch") << "networkFetch"
                                       << QStringList{"Fetch from peers when the CDN fails",
                                                      "Time limit per picture (seconds)"};
    }

    void everyPageIsReachedWithTabAndNamed()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, controls);
        QQuickWindow *prefs = nullptr;
        openWithKeys(prefs);
        if (QTest::currentTestFailed())
            return;
        showPage(prefs, page);
        // The device's identity comes from the node.
        if (page == u"device")
            QTRY_VERIFY(!m_preferences->peers()->devicePeerId().isEmpty());

        // The round starts from the tab that showPage() focused, so where the list begins differs
        // from page to page.
        QList<Stop> stops = tabRound(prefs);
        // At least this many: a page may have further stops after the listed controls. On failure
        // the whole round is printed.
        QVERIFY2(stops.size() >= 3 + controls.size(), qPrintable(names(stops).join(u" | ")));
        // The round began at the shown page's tab: read it from the first page's tab on.
        const qsizetype start = names(stops).indexOf(QStringLiteral("This device"));
        QVERIFY(start >= 0);
        // Rotates the round so that it starts at the first tab. On the Peers page, "Network fetch,
        // Peer address, This device, Peers" has start 2 and becomes "This device, Peers, Network
        // fetch, Peer address".
        stops = stops.mid(start) + stops.mid(0, start);
        // The page list first, as tabs in the order of the pages, then the page's controls.
        QCOMPARE(names(stops.mid(0, 3)), (QStringList{"This device", "Peers", "Network fetch"}));
        for (const Stop &stop : stops.mid(0, 3))
            QCOMPARE(stop.role, QAccessible::PageTab);
        QCOMPARE(names(stops.mid(3, controls.size())), controls);
        // Covers the stops beyond the listed controls too, so a control added later without a name
        // or role fails here.
        for (const Stop &stop : stops) {
            QVERIFY2(!stop.name.trimmed().isEmpty(), qPrintable(names(stops).join(u" | ")));
            QVERIFY2(stop.role != QAccessible::NoRole, qPrintable(stop.name));
        }
        screenshot(prefs, QStringLiteral("preferences-") + page);

        // The next row opens the window again with the shortcut and waits for it to be visible,
        // which proves something only if it was hidden before.
        QTest::keyClick(prefs, Qt::Key_Escape);
        QTRY_VERIFY(!prefs->isVisible());
    }

    // From the keyboard alone: a bad address is refused with its reason, nothing is saved; the
    // network fetch switch goes off with Space and the setting follows.
    void keyboardWorksTheControls()
    {
        QQuickWindow *prefs = nullptr;
        openWithKeys(prefs);
        if (QTest::currentTestFailed())
            return;

        showPage(prefs, QStringLiteral("peers"));
        auto *field = findIn(prefs->contentItem(), QStringLiteral("peerAddressField"));
        QVERIFY(field);
        field->forceActiveFocus(Qt::TabFocusReason);
        // Typed key by key, as a user would. The address is well formed apart from its port: 99999
        // is above 65535, the highest TCP port.
        for (const char c : QByteArrayLiteral("/ip4/127.0.0.1/tcp/99999"))
            QTest::keyClick(prefs, c);
        QTest::keyClick(prefs, Qt::Key_Return);
        QTRY_COMPARE(m_preferences->peers()->addProblem(), QStringLiteral("“/tcp/99999”: the port must be between 1 and 65535."));
        auto *problem = findIn(prefs->contentItem(), QStringLiteral("addProblem"));
        QVERIFY(problem && problem->isVisible());
        // A new NetworkSettings reads what is stored, so this checks the saved list and not just
        // what the page shows.
        QCOMPARE(NetworkSettings().peers(), QStringList());
        screenshot(prefs, QStringLiteral("preferences-peers-refused"));

        showPage(prefs, QStringLiteral("networkFetch"));
        auto *toggle = findIn(prefs->contentItem(), QStringLiteral("fetchSwitch"));
        QVERIFY(toggle);
        // The switch starts on, so the Space below must turn it off; from an unknown state the key
        // would prove nothing.
        QCOMPARE(toggle->property("checked").toBool(), true);
        toggle->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(prefs, Qt::Key_Space);
        QTRY_COMPARE(NetworkSettings().networkFetch().enabled, false);
        // Return works the switch just like Space, and it also puts the setting back for whatever
        // runs next.
        QTest::keyClick(prefs, Qt::Key_Return);
        QTRY_COMPARE(NetworkSettings().networkFetch().enabled, true);

        QTest::keyClick(prefs, Qt::Key_Escape);
        QTRY_VERIFY(!prefs->isVisible());
    }

    // The empty collection's "Sync across devices" card opens Preferences at its Peers page.
    void syncHelpCardOpensThePeersPage()
    {
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // The action is looked up inside the card because other help cards may use the same object
        // name.
        auto *action = findIn(findIn(m_window->contentItem(), QStringLiteral("syncHelpCard")), QStringLiteral("helpCardAction"));
        QVERIFY(action);
        QVERIFY(action->isVisible());
        // The focus has to move before it is read, so both happen in one lambda and the result can
        // stay const.
        const Stop stop = [&] {
            action->forceActiveFocus(Qt::TabFocusReason);
            return focusStop(m_window.get());
        }();
        // The message adds the role's number and the class of the item that really has the focus,
        // to show whether the focus went elsewhere or the role is wrong.
        QVERIFY2(stop.role == QAccessible::Link, qPrintable(stop.name + u' ' + QString::number(stop.role) + u' '
                                                            + (m_window->activeFocusItem() ? m_window->activeFocusItem()->metaObject()->className() : "none")));
        QCOMPARE(stop.name, QStringLiteral("Open Preferences"));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QQuickWindow *prefs = preferencesWindow();
        QTRY_VERIFY(prefs && prefs->isVisible());
        // No page was chosen here by key or tab, so the card itself must have asked for this one.
        QCOMPARE(prefs->property("currentKey").toString(), QStringLiteral("peers"));
        QTest::keyClick(prefs, Qt::Key_Escape);
        QTRY_VERIFY(!prefs->isVisible());
    }
};

// Real windows, focus and key events need a GUI application, unlike the login tests.
QTEST_MAIN(TestPreferencesWindow)
#include "tst_preferences_window.moc"
