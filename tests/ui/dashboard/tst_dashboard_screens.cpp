// Renders the dashboard offscreen over a real DashboardController: two projects fed from memory,
// their pin rows in a real PinService on a temporary HOME that pins into fake-kubo the pictures
// fake-cdn draws, and a KuboService that adopted that daemon. Checks what the screens show and
// writes PNGs to build/screenshots/ for people to look at.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "../a11y_walk.h"
#include "config/app_version.h"
#include "dashboard/dashboard_controller.h"
#include "fonts.h"
#include "ipfs/kubo_service.h"
#include "list_feed.h"
#include "pin_peers.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "translations.h"
#include "test_support.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_PreferencesPlugin)

using namespace kolvex;
using namespace kolvex::test;

namespace {

// The screen in a window of the host's default size, with a stand-in for the host's desktop
// integration on a desktop without a tray, launch at login turned on.
const char *const kWindowQml = R"(
import QtQuick
import QtQuick.Controls.Basic
import Kolvex.Ui
import Kolvex.Dashboard

ApplicationWindow {
    id: window
    required property DashboardController controller
    width: 1180
    height: 780

    QtObject {
        id: desktop
        property bool launchAtLogin: true
        property bool keepInTray: false
        property bool trayAvailable: false
        function setLaunchAtLogin(on) { launchAtLogin = on }
        function setKeepInTray(on) {}
    }

    DashboardScreen {
        objectName: "screen"
        anchors.fill: parent
        controller: window.controller
        desktop: desktop
    }
}
)";

ItemDocument item(const QString &id, const QString &title, const QString &front, const QString &background = {})
{
    ItemDocument doc;
    doc.itemId = id;
    doc.title = title;
    if (front.isEmpty())
        return doc;  // no front: the item shows its initials
    ContentFront content;
    content.imageUrl = front;
    content.imageCid = QStringLiteral("bafy-") + id + QStringLiteral("-front");
    if (!background.isEmpty()) {
        content.backgroundImageUrl = background;
        content.backgroundImageCid = QStringLiteral("bafy-") + id + QStringLiteral("-background");
    }
    doc.contentFront = {content};
    return doc;
}

VariantDocument variant(const QString &id, const QString &title, const QString &image)
{
    VariantDocument doc;
    doc.variantId = id;
    doc.title = title;
    doc.imageUrl = image;
    doc.imageCid = QStringLiteral("bafy-") + id;
    return doc;
}

SetDocument set(const QString &id, const QString &title, QList<ItemDocument> items, QList<VariantDocument> variants)
{
    SetDocument doc;
    doc.id = id;
    doc.title = title;
    doc.items = std::move(items);
    doc.variants = std::move(variants);
    return doc;
}

}  // namespace

class TestDashboardScreens : public QObject {
    Q_OBJECT

private:
    // Declared in the order they are needed; the window goes first, the daemon last.
    std::unique_ptr<KuboPeer> m_daemon;
    std::unique_ptr<CdnPeer> m_cdn;
    std::unique_ptr<TempHome> m_home;
    AppPorts m_ports{2};  // the gateway and swarm of a daemon the service launches itself
    QTemporaryDir m_bundle;  // Resources/kubo: what the KuboService launches when nothing answers
    std::unique_ptr<PinService> m_service;
    std::unique_ptr<KuboService> m_kubo;
    std::unique_ptr<DashboardController> m_controller;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    // Searches the visual tree: list delegates have no QObject parent.
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findIn(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *find(const QString &name) const
    {
        QQuickItem *found = findIn(m_window->contentItem(), name);
        if (!found)
            qWarning().noquote() << "no item named" << name;
        return found;
    }
    static void collect(QQuickItem *item, QList<QQuickItem *> &out)
    {
        out.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, out);
    }

    void shoot(const QString &name)
    {
        QTest::qWait(150);  // let pending polish, layout and animations settle
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        const qreal dpr = m_window->effectiveDevicePixelRatio();
        QCOMPARE(image.size(), QSize(qRound(m_window->width() * dpr), qRound(m_window->height() * dpr)));
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() >= 40, qPrintable(QStringLiteral("%1 shows only %2 colours").arg(name).arg(colours.size())));
        const QString dir = qEnvironmentVariable("KOLVEX_SCREENSHOT_DIR", QDir::currentPath() + QStringLiteral("/screenshots"));
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    static bool near(QRgb a, QRgb b)
    {
        return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6
               && std::abs(qBlue(a) - qBlue(b)) <= 6;
    }

    void checkInside(const QString &name)
    {
        QQuickItem *item = find(name);
        QVERIFY2(item, qPrintable(name));
        QVERIFY2(item->isVisible(), qPrintable(name + QStringLiteral(" is hidden")));
        const QPointF topLeft = item->mapToScene(QPointF(0, 0));
        const QPointF bottomRight = item->mapToScene(QPointF(item->width(), item->height()));
        QVERIFY2(topLeft.x() >= 0 && topLeft.y() >= 0 && bottomRight.x() <= m_window->width() + 0.5
                     && bottomRight.y() <= m_window->height() + 0.5,
                 qPrintable(name + QStringLiteral(" lies outside the window")));
    }

    // What a screen reader is handed in this state: no interactive node without a name (the
    // count goes to the log).
    void checkAccessible(const char *state)
    {
        const auto nodes = accessibleNodes(m_window.get());
        QCOMPARE(unnamedInteractive(nodes).join(u"|"), QString());
        qInfo("%s: %d named interactive nodes", state, namedInteractiveCount(nodes));
    }
    QStringList accessibleNames(QAccessible::Role role) const
    {
        QStringList names;
        for (const AccessibleNode &node : accessibleNodes(m_window.get())) {
            if (node.role == role)
                names.append(node.name);
        }
        return names;
    }
    static bool anyMatches(const QStringList &names, const QString &pattern)
    {
        const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
        return std::any_of(names.begin(), names.end(), [&](const QString &n) { return re.match(n).hasMatch(); });
    }

    QString picture(const QString &path) const { return m_cdn->url(path); }
    // A partial answer (206) with the whole picture: the window shows it, a pin refuses it.
    static inline const QString kRefused = QStringLiteral("?status=206");

    // Kolvex: three sets, three items, four variants and seven assets; PlushClub: one of each
    // and two assets. The CDN answers Ice slowly and refuses Gold and Sunset to a pin.
    QList<SetDocument> kolvexSets() const
    {
        return {
            set(QStringLiteral("s1"), QStringLiteral("Starter Set"),
                {item(QStringLiteral("i1"), QStringLiteral("A very long item title that cannot possibly fit in the row and must be elided"),
                      picture(QStringLiteral("/kolvex/front.png")))},
                {variant(QStringLiteral("v1"), QStringLiteral("Holo"), picture(QStringLiteral("/kolvex/holo.png")))}),
            set(QStringLiteral("s2"), QStringLiteral("Winter Collection"), {item(QStringLiteral("i2"), QStringLiteral("Snow Fox"), {})},
                {variant(QStringLiteral("v2"), QStringLiteral("Snow"), picture(QStringLiteral("/kolvex/snow.png"))),
                 variant(QStringLiteral("v3"), QStringLiteral("Ice"), picture(QStringLiteral("/kolvex/ice.png?delay=4000")))}),
            set(QStringLiteral("s3"), QStringLiteral("Summer Set"),
                {item(QStringLiteral("i3"), QStringLiteral("Sun Crab"), picture(QStringLiteral("/kolvex/sun.png")),
                      picture(QStringLiteral("/kolvex/sunset.png") + kRefused))},
                {variant(QStringLiteral("v4"), QStringLiteral("Gold"), picture(QStringLiteral("/kolvex/gold.png") + kRefused))}),
        };
    }
    QList<SetDocument> plushSets() const
    {
        return {set(QStringLiteral("p1"), QStringLiteral("Plush Set"),
                    {item(QStringLiteral("pi1"), QStringLiteral("Plush Bear"), picture(QStringLiteral("/plush/bear.png")))},
                    {variant(QStringLiteral("pv1"), QStringLiteral("Soft"), picture(QStringLiteral("/plush/soft.png")))})};
    }

    // Pins the rows whose URL names one of `names` and rereads the rows into the controller.
    void pinRows(const QStringList &names)
    {
        for (const Pin &pin : wait(m_service->repository.getAll())) {
            if (std::none_of(names.begin(), names.end(), [&](const QString &name) { return pin.assetUrl.contains(name); }))
                continue;
            try {
                wait(m_service->pinAsset(pin.nftId, pin.assetUrl, pin.cid));
            } catch (...) {
                // A failure stays in the row.
            }
        }
        wait(m_controller->refreshPinsTask());
    }

    // The rows every test begins with. Kolvex: three pinned, two failed (the CDN refuses them),
    // Holo and Ice still pending; PlushClub all pinned.
    static PinStatus wantedStatus(const QString &url)
    {
        for (const char *pinned : {"/kolvex/front.png", "/kolvex/snow.png", "/kolvex/sun.png", "/plush/"}) {
            if (url.contains(QLatin1String(pinned)))
                return PinStatus::pinned;
        }
        return url.contains(kRefused) ? PinStatus::error : PinStatus::pending;
    }

    void restoreRows()
    {
        for (const Pin &pin : wait(m_service->repository.getAll())) {
            const PinStatus wanted = wantedStatus(pin.assetUrl);
            if (pin.status == wanted)
                continue;
            if (wanted != PinStatus::pending)
                wait(m_service->pinAsset(pin.nftId, pin.assetUrl, pin.cid));  // a refused one records its error
            else if (pin.status == PinStatus::pinned)
                wait(m_service->unpinAsset(pin));
            else
                wait(m_service->repository.updateStatus(pin.nftId, pin.assetUrl, PinStatus::pending));
        }
        wait(m_controller->refreshPinsTask());
    }

    // Every test begins from the same scene, whatever ran before it: a daemon ready, the rows of
    // restoreRows, nothing expanded or searched, the first fandom shown with its banners, no
    // popup open, the host's default window size.
    void restoreScene()
    {
        for (const char *popup : {"quitItem", "pinErrorDialog", "confirmDialog", "helpDialog"}) {
            QQuickItem *open = findIn(m_window->contentItem(), QString::fromLatin1(popup));
            QObject *dialog = open ? open : m_window->findChild<QObject *>(QString::fromLatin1(popup));
            if (dialog && dialog->property("visible").toBool()) {
                QTest::keyClick(m_window.get(), Qt::Key_Escape);
                QTRY_VERIFY(!dialog->property("visible").toBool());
            }
        }
        m_window->resize(1180, 780);
        if (m_kubo->status() != KuboStatus::Ready) {
            // The adopted daemon is gone: the service launches one of its own, and checks the
            // rows against what that node holds before they are set again.
            wait(m_kubo->restart());
            QVERIFY2(m_kubo->status() == KuboStatus::Ready, qPrintable(m_kubo->errorMessage()));
            QVERIFY(waitUntil([&] { return !m_controller->pinRun()->reconciling(); }, 20000));
        }
        restoreRows();
        m_controller->setSearchQuery({});
        for (const QString &key : QSet<QString>(m_controller->expandedKeys()))
            m_controller->toggleExpansion(key);
        m_controller->selectFandom(1);
        m_controller->selectFandom(0);  // chosen again: a dismissed banner comes back
        QQuickItem *list = find(QStringLiteral("collectionTree"));
        list->setProperty("currentIndex", 0);
        QMetaObject::invokeMethod(list, "scrollToTop");
        // The view lets go of the rows it no longer shows at its next polish.
        // A screen reader reads the rows shown and no row the view keeps aside for reuse.
        QTRY_COMPARE(accessibleNames(QAccessible::TreeItem).size(), m_controller->tree()->rowCount());
    }

    // The first set opened down to Holo's assets: set, item, variant.
    void openFirstSet()
    {
        CollectionTreeModel *tree = m_controller->tree();
        for (int row = 0; row < 3; ++row)
            tree->toggleRow(row);
        QCOMPARE(tree->rowCount(), 7);  // set, item, variant, its two assets, the other two sets
    }

    // Every row opened, top to bottom (rows below an opened one follow it and are reached in turn).
    void openEverything()
    {
        CollectionTreeModel *tree = m_controller->tree();
        for (int row = 0; row < tree->rowCount(); ++row) {
            const QModelIndex at = tree->index(row);
            if (at.data(CollectionTreeModel::KindRole).toInt() != int(CollectionTreeModel::Kind::Asset)
                && !at.data(CollectionTreeModel::ExpandedRole).toBool())
                tree->toggleRow(row);
        }
    }

    int countStatus(PinStatus status) const
    {
        const QList<Pin> &pins = m_controller->pins();
        return int(std::count_if(pins.begin(), pins.end(), [status](const Pin &p) { return p.status == status; }));
    }

private slots:
    void initTestCase()
    {
        kolvex::ui::loadFonts();
        kolvex::initAppVersion();
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

        m_daemon = std::make_unique<KuboPeer>();
        QVERIFY2(m_daemon->ready(), qPrintable(m_daemon->failure()));
        m_cdn = std::make_unique<CdnPeer>(QStringList{}, QStringList{QStringLiteral("--pictures")});
        QVERIFY2(m_cdn->ready(), qPrintable(m_cdn->failure()));
        m_home = std::make_unique<TempHome>();
        m_service = std::make_unique<PinService>(*wait(openAppDatabase()), m_daemon->apiUrl(), std::chrono::seconds(5), std::chrono::seconds(20));
        wait(m_service->repository.getAll());  // start-up opens the database before any screen

        // The app's supervisor adopts the daemon that answers on its API port.
        QVERIFY(QDir().mkpath(m_bundle.filePath(QStringLiteral("Resources"))));
        QVERIFY(QFile::link(binPath(QStringLiteral("fake-kubo")), m_bundle.filePath(QStringLiteral("Resources/kubo"))));
        KuboServiceOptions kuboOptions;
        kuboOptions.apiPort = quint16(m_daemon->apiUrl().port());
        QVERIFY(m_ports.ok());
        kuboOptions.gatewayPort = m_ports.at(0);
        kuboOptions.swarmPort = m_ports.at(1);
        kuboOptions.bundleDir = m_bundle.path();
        m_kubo = std::make_unique<KuboService>(kuboOptions);
        wait(m_kubo->start());
        QVERIFY2(m_kubo->status() == KuboStatus::Ready, qPrintable(m_kubo->errorMessage()));

        auto kolvex = std::make_unique<ListFeed>(QStringLiteral("kolvex-testing-7c41"));
        kolvex->setSets(kolvexSets());
        kolvex->setPrints({{QStringLiteral("i1"), QStringLiteral("v1")}, {QStringLiteral("i2"), QStringLiteral("v2")},
                           {QStringLiteral("i2"), QStringLiteral("v3")}, {QStringLiteral("i3"), QStringLiteral("v4")}});
        auto plush = std::make_unique<ListFeed>(QStringLiteral("plushkin-testing-5a80"));
        plush->setSets(plushSets());
        plush->setPrints({{QStringLiteral("pi1"), QStringLiteral("pv1")}});
        std::vector<std::unique_ptr<CollectionFeed>> feeds;
        feeds.push_back(std::move(kolvex));
        feeds.push_back(std::move(plush));
        DashboardOptions options;
        options.toastDuration = std::chrono::milliseconds(300);
        options.email = QStringLiteral("collector.with.a.rather.long.address@kolvex.test");
        options.kuboService = m_kubo.get();
        m_controller = std::make_unique<DashboardController>(std::move(feeds), m_service.get(), QStringLiteral("uid-screens"),
                                                             options);

        // The screen starts the controller when it is created.
        QQmlComponent component(&m_engine);
        component.setData(kWindowQml, QUrl(QStringLiteral("dashboard_window.qml")));
        QObject *object = component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(m_controller.get())}});
        QVERIFY2(object, qPrintable(component.errorString()));
        m_window.reset(qobject_cast<QQuickWindow *>(object));
        QVERIFY(m_window);
        QVERIFY(waitUntil([&] { return m_controller->view() == DashboardController::View::Dashboard; }));
        QVERIFY2(waitUntil([&] { return m_controller->pins().size() == 9; }, 20000),
                 qPrintable(QString::number(m_controller->pins().size())));

        restoreRows();
        QCOMPARE(countStatus(PinStatus::pinned), 5);
        QCOMPARE(countStatus(PinStatus::error), 2);

        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The first dashboard in this home brings the help; Escape closes it.
        QObject *help = m_window->findChild<QObject *>(QStringLiteral("helpDialog"));
        QVERIFY(help);
        QTRY_VERIFY(help->property("opened").toBool());
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!help->property("visible").toBool());
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_controller.reset();
        QTest::qWait(50);  // detached work of the controller ends against this test's database
    }

    // The screens read only what the real controller and service give them: a null read or an
    // unassignable value logs, and fails the check that logged it.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Unable to assign")));
        restoreScene();
    }

    void collapsed()
    {
        m_controller->toaster()->show(QStringLiteral("Pinned successfully."), true);
        QCOMPARE(m_controller->tree()->rowCount(), 3);  // the three set headers, nothing expanded
        shoot(QStringLiteral("dashboard-collapsed"));
        QCOMPARE(find(QStringLiteral("fandomCard0"))->property("countsText").toString(), QStringLiteral("3 sets · 3 items"));
        QCOMPARE(find(QStringLiteral("fandomCard0"))->property("pinnedText").toString(), QStringLiteral("3/7"));
        QCOMPARE(find(QStringLiteral("heroStrip"))->property("percentText").toString(), QStringLiteral("42.9% replicated"));
        QVERIFY(find(QStringLiteral("toast"))->isVisible());
        QVERIFY(find(QStringLiteral("pinAllButton"))->isEnabled());
        // The breadcrumb's root gives way only in a narrow window.
        QVERIFY(!find(QStringLiteral("breadcrumbRoot"))->property("truncated").toBool());

        // Read as a screen reader has it: fandoms as tabs, the sets as collapsed tree items with
        // their progress, the toast as an alert.
        checkAccessible("dashboard");
        const QStringList rows = accessibleNames(QAccessible::TreeItem);
        QCOMPARE(rows.size(), 3);
        QVERIFY2(rows[0].startsWith(u"Set Starter Set, ") && rows[0].endsWith(u", collapsed"), qPrintable(rows[0]));
        QVERIFY2(anyMatches(accessibleNames(QAccessible::PageTab), QStringLiteral("Fandom .+, 3 of 7 pinned")),
                 qPrintable(accessibleNames(QAccessible::PageTab).join(u'|')));
        QVERIFY(accessibleNames(QAccessible::AlertMessage).contains(QStringLiteral("Pinned successfully.")));
    }

    // Tab walks the dashboard in visual order, one stop for the fandoms and one for the tree,
    // each showing its focus ring; arrows move through fandoms and rows, Enter shows a fandom,
    // Right and Left expand and collapse, Home and End jump.
    void dashboardKeyboard()
    {
        QStringList withoutRing;
        const QStringList ring = tabRing(m_window.get(), find(QStringLiteral("fandomList")), &withoutRing);
        qInfo().noquote() << "dashboard Tab stops:" << ring.size() << ring.join(QStringLiteral(" | "));
        // The sidebar top down (the daemon panel's peers link among it), the toolbar left to right,
        // then the tree, one stop (the current row), and the banners that ride in its header.
        const QStringList expected{QStringLiteral("Fandom Kolvex, 3 of 7 pinned"), QStringLiteral("0 peers"), QStringLiteral("Restart"),
                                   QStringLiteral("Sign out"), QStringLiteral("Search"), QStringLiteral("Pin All"),
                                   QStringLiteral("More actions"), QStringLiteral("Help"),
                                   QStringLiteral("Set Starter Set, 1/2 pinned, collapsed"), QStringLiteral("Retry all"),
                                   QStringLiteral("Dismiss")};
        QCOMPARE(ring, expected);
        QVERIFY2(withoutRing.isEmpty(), qPrintable(QStringLiteral("no focus ring on: ") + withoutRing.join(QStringLiteral(", "))));

        // The second fandom with Down and Enter, the first again with Up and Space.
        find(QStringLiteral("fandomList"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_COMPARE(m_controller->selectedIndex(), 1);
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QTRY_COMPARE(m_controller->selectedIndex(), 0);

        CollectionTreeModel *tree = m_controller->tree();
        QQuickItem *list = find(QStringLiteral("collectionTree"));
        list->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QTRY_VERIFY(tree->rowCount() > 3);
        QVERIFY(focusShown(m_window.get()));
        QVERIFY2(focusedName(m_window.get()).startsWith(u"Set Starter Set, ") && focusedName(m_window.get()).endsWith(u", expanded"),
                 qPrintable(focusedName(m_window.get())));
        QTest::keyClick(m_window.get(), Qt::Key_Left);
        QTRY_COMPARE(tree->rowCount(), 3);
        QTest::keyClick(m_window.get(), Qt::Key_End);
        QCOMPARE(list->property("currentIndex").toInt(), 2);
        // The sets in title order: Starter, Summer, Winter.
        QVERIFY2(focusedName(m_window.get()).startsWith(u"Set Winter Collection, "), qPrintable(focusedName(m_window.get())));
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        QVERIFY2(focusedName(m_window.get()).startsWith(u"Set Summer Set, "), qPrintable(focusedName(m_window.get())));
        QTest::keyClick(m_window.get(), Qt::Key_Home);
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        shoot(QStringLiteral("dashboard-focus-row"));
    }

    // A question of the controller: the dialog takes focus on its default button and is read as
    // a dialog with its title; Enter answers yes, Escape no, and focus comes back where it was.
    void confirmDialogByKeyboard()
    {
        QQuickItem *pinAll = find(QStringLiteral("pinAllButton"));
        for (const bool yes : {true, false}) {
            pinAll->forceActiveFocus(Qt::TabFocusReason);
            auto question = m_controller->confirmBroker()->confirm(QStringLiteral("Pin All Images?"), QStringLiteral("Twelve images."),
                                                                   QStringLiteral("Cancel"), QStringLiteral("Yes, Pin All"));
            QObject *dialog = m_window->findChild<QObject *>(QStringLiteral("confirmDialog"));
            QTRY_VERIFY(dialog->property("opened").toBool());
            QCOMPARE(focusedName(m_window.get()), QStringLiteral("Yes, Pin All"));
            QVERIFY(accessibleNames(QAccessible::Dialog).contains(QStringLiteral("Pin All Images?")));
            checkAccessible("confirm dialog");
            if (yes)
                shoot(QStringLiteral("dashboard-confirm"));
            QTest::keyClick(m_window.get(), yes ? Qt::Key_Return : Qt::Key_Escape);
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QCOMPARE(wait(std::move(question)), yes);
            QCOMPARE(m_window->activeFocusItem(), pinAll);
        }
    }

    // The first set opened down to its assets while Pin All runs on the four rows not pinned
    // (the failed ones queued again, so last): Holo pins, Ice waits for the slow server.
    // Cancelled, the run ends after Ice; the other two stay queued.
    void expandedToAssets()
    {
        openFirstSet();
        PinRunController *pinRun = m_controller->pinRun();
        m_controller->pinAll();
        QVERIFY(waitUntil([&] { return pinRun->pinningAll() && pinRun->done() == 1; }));
        QCOMPARE(pinRun->total(), 4);
        m_controller->dismissErrorBanner();
        shoot(QStringLiteral("dashboard-expanded"));
        checkAccessible("dashboard expanded");
        const QStringList rows = accessibleNames(QAccessible::TreeItem);
        QVERIFY2(anyMatches(rows, QStringLiteral("Set Starter Set, .+, expanded")), qPrintable(rows.join(u'|')));
        QVERIFY2(anyMatches(rows, QStringLiteral("Item A very long item title .+, expanded")), qPrintable(rows.join(u'|')));
        QVERIFY2(anyMatches(rows, QStringLiteral("Variant Holo, .+, expanded")), qPrintable(rows.join(u'|')));
        QVERIFY2(anyMatches(rows, QStringLiteral("Asset .+, .+")), qPrintable(rows.join(u'|')));
        QCOMPARE(find(QStringLiteral("cancelButton"))->property("text").toString(), QStringLiteral("Cancel (1/4)"));
        pinRun->cancelPinAll();
        QVERIFY(waitUntil([&] { return !pinRun->pinningAll(); }, 20000));
        QCOMPARE(countStatus(PinStatus::pending), 2);
    }

    // The pictures of the avatar and the thumbnails show rounded corners: the pixel in each
    // corner is the fill the row paints, the middle is the picture's own.
    void picturesHaveRoundedCorners()
    {
        openFirstSet();
        // Every picture comes from fake-cdn, which draws real ones.
        QTRY_VERIFY(find(QStringLiteral("itemAvatar")) && find(QStringLiteral("itemAvatar"))->property("imageShown").toBool());
        QList<QQuickItem *> all;
        collect(m_window->contentItem(), all);
        QList<QQuickItem *> masks;
        for (QQuickItem *item : all)
            if (item->objectName() == u"avatarCorners" || item->objectName() == u"thumbnailCorners")
                masks.append(item);
        QCOMPARE(masks.size(), 4);
        QTRY_VERIFY(std::all_of(masks.begin(), masks.end(), [](QQuickItem *m) { return m->isVisible(); }));
        shoot(QStringLiteral("dashboard-pictures"));

        const QImage image = m_window->grabWindow();
        for (QQuickItem *mask : masks) {
            const QRgb fill = mask->property("color").value<QColor>().rgb();
            const QPointF origin = mask->mapToScene(QPointF(0, 0));
            // Whole pixels inside the item's first two: wholly outside a radius of 6 or more.
            const int left = int(std::ceil(origin.x())), top = int(std::ceil(origin.y()));
            const int right = int(std::floor(origin.x() + mask->width())) - 1;
            const int bottom = int(std::floor(origin.y() + mask->height())) - 1;
            for (const QPoint corner : {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom)})
                QVERIFY2(near(image.pixel(corner), fill),
                         qPrintable(QStringLiteral("%1: corner %2,%3 is #%4, not the row's #%5")
                                        .arg(mask->objectName()).arg(corner.x()).arg(corner.y())
                                        .arg(image.pixel(corner), 8, 16).arg(fill, 8, 16)));
            const QPoint middle((left + right) / 2, top + 2);
            QVERIFY2(!near(image.pixel(middle), fill), qPrintable(mask->objectName() + QStringLiteral(": no picture under the mask")));
        }
    }

    void failedPinsBanner()
    {
        // The two refused rows are tried again; choosing the fandom again brings the dismissed
        // banner back.
        pinRows({QStringLiteral("/kolvex/gold.png"), QStringLiteral("/kolvex/sunset.png")});
        QCOMPARE(countStatus(PinStatus::error), 2);
        m_controller->selectFandom(0);
        QVERIFY(waitUntil([&] { return !m_controller->toaster()->visible(); }));
        auto *banner = find(QStringLiteral("failedPinsBanner"));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->property("title").toString(), QStringLiteral("2 assets failed to pin"));
        shoot(QStringLiteral("dashboard-failed-pins"));
        checkAccessible("failed pins banner");
        QVERIFY(accessibleNames(QAccessible::AlertMessage).contains(QStringLiteral("2 assets failed to pin")));
    }

    // A failed pin's error without a mouse: arrows go down the rows to the failed asset (its row
    // tells its keys); Enter opens the error dialog on its Dismiss button, read as a dialog; Enter
    // closes it and focus comes back to the row.
    void pinErrorByKeyboard()
    {
        CollectionTreeModel *tree = m_controller->tree();
        openEverything();
        // Down the rows to the first failed asset.
        auto *list = find(QStringLiteral("collectionTree"));
        list->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window.get(), Qt::Key_Home);
        for (int i = 0; i < tree->rowCount() && !focusedName(m_window.get()).endsWith(u", error"); ++i)
            QTest::keyClick(m_window.get(), Qt::Key_Down);
        QVERIFY2(focusedName(m_window.get()).startsWith(u"Asset ") && focusedName(m_window.get()).endsWith(u", error"),
                 qPrintable(focusedName(m_window.get())));
        QQuickItem *row = m_window->activeFocusItem();
        QVERIFY(focusShown(m_window.get()));
        QVERIFY(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Description).contains(u"Enter shows a failed pin's error"));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QObject *dialog = m_window->findChild<QObject *>(QStringLiteral("pinErrorDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(focusedName(m_window.get()), QStringLiteral("Dismiss"));
        QVERIFY(accessibleNames(QAccessible::Dialog).contains(QStringLiteral("Pin error")));
        checkAccessible("pin error dialog");
        shoot(QStringLiteral("dashboard-pin-error"));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(m_window->activeFocusItem(), row);
        QMetaObject::invokeMethod(list, "scrollToTop");  // the banners above the rows in view again
    }

    // The adopted daemon goes away and the one the service launches instead exits with code 1
    // before it is ready.
    void daemonErrorBanner()
    {
        m_daemon.reset();
        ScopedEnv exits("FAKE_KUBO_EXIT_BEFORE_READY", QByteArray("1"));
        wait(m_kubo->restart());
        QVERIFY2(m_kubo->status() == KuboStatus::Error, qPrintable(m_kubo->errorMessage()));
        auto *banner = find(QStringLiteral("daemonErrorBanner"));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->property("exitCodeText").toString(), QStringLiteral("1"));
        QVERIFY(!find(QStringLiteral("pinAllButton"))->isEnabled());
        QTest::qWait(100);
        checkInside(QStringLiteral("retryConnectionButton"));
        shoot(QStringLiteral("dashboard-daemon-error"));
        checkAccessible("daemon error banner");
        QVERIFY2(anyMatches(accessibleNames(QAccessible::AlertMessage), QStringLiteral(".*IPFS.*")),
                 qPrintable(accessibleNames(QAccessible::AlertMessage).join(u'|')));
        QVERIFY(accessibleNames(QAccessible::Link).contains(QStringLiteral("View logs")));
    }

    // The "…" menu: every action inside the window, with its keys on the right (the screenshot is
    // for people to look at).
    void moreMenu()
    {
        QQuickItem *button = find(QStringLiteral("moreButton"));
        QVERIFY(button);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_VERIFY(findIn(m_window->contentItem(), QStringLiteral("quitItem"))
                    && findIn(m_window->contentItem(), QStringLiteral("quitItem"))->isVisible());
        QTest::qWait(300);  // the menu's opening transition
        for (const char *name : {"syncItem", "resetItem", "findItem", "clearSearchItem", "pinNewItem", "launchAtLoginItem",
                                 "keepInTrayItem", "preferencesItem", "quitItem"})
            checkInside(QString::fromLatin1(name));
        QCOMPARE(findIn(find(QStringLiteral("syncItem")), QStringLiteral("shortcutText"))->property("text").toString(),
                 QStringLiteral("F5"));
        // The screen hands its desktop toggles down to the toolbar's menu.
        QQuickItem *launch = find(QStringLiteral("launchAtLoginItem"));
        QVERIFY(launch->isEnabled());
        QVERIFY(launch->property("checked").toBool());
        QQuickItem *tray = find(QStringLiteral("keepInTrayItem"));
        QVERIFY(!tray->isEnabled());
        QCOMPARE(tray->property("text").toString(), QStringLiteral("Keep running in the tray (no system tray)"));
        shoot(QStringLiteral("dashboard-menu"));
        checkAccessible("menu open");
        QVERIFY2(accessibleNames(QAccessible::MenuItem).contains(QStringLiteral("Quit")),
                 qPrintable(accessibleNames(QAccessible::MenuItem).join(u'|')));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        // Closed, the menu leaves the window's tree or stays there hidden.
        QTRY_VERIFY(!findIn(m_window->contentItem(), QStringLiteral("quitItem"))
                    || !findIn(m_window->contentItem(), QStringLiteral("quitItem"))->isVisible());
    }

    void minimumWindow()
    {
        openEverything();
        m_window->resize(780, 560);
        QTest::qWait(100);
        shoot(QStringLiteral("dashboard-minimum"));
        for (const char *name : {"pinAllButton", "moreButton", "helpButton", "searchField", "signOutButton",
                                 "daemonActionButton"})
            checkInside(QString::fromLatin1(name));
        auto *tree = find(QStringLiteral("collectionTree"));
        QVERIFY(tree);
        QMetaObject::invokeMethod(tree, "positionViewAtEnd");
        QTest::qWait(100);
        shoot(QStringLiteral("dashboard-minimum-assets"));
        // the controls of every row on screen stay inside the window
        int checked = 0;
        QList<QQuickItem *> controls;
        collect(tree, controls);
        for (QQuickItem *control : controls) {
            const QString name = control->objectName();
            if (!control->isVisible()
                || !(name == QLatin1String("assetPin") || name == QLatin1String("assetUnpin") || name == QLatin1String("itemStatus")
                     || name == QLatin1String("itemPin") || name == QLatin1String("cidControl")))
                continue;
            const QPointF origin = control->mapToItem(tree, QPointF(0, 0));
            if (origin.y() < 0 || origin.y() > tree->height())
                continue;  // scrolled out of view
            QVERIFY2(control->mapToScene(QPointF(control->width(), 0)).x() <= m_window->width(),
                     qPrintable(name + QStringLiteral(" is pushed out of its row")));
            ++checked;
        }
        QVERIFY(checked > 0);
    }

    // The list keeps the user's place: an unpin (whose rows are read again) and a pin event
    // change rows in place, so the row at the top of the scrolled list stays there.
    void treeKeepsItsPlace()
    {
        openEverything();
        auto *tree = find(QStringLiteral("collectionTree"));
        QVERIFY(tree);
        QMetaObject::invokeMethod(tree, "positionViewAtEnd");
        QTRY_VERIFY(tree->property("contentY").toReal() > tree->property("originY").toReal() + 1);
        const qreal y = tree->property("contentY").toReal();
        auto firstRow = [&] {
            int row = -1;
            QMetaObject::invokeMethod(tree, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 40),
                                      Q_ARG(qreal, tree->property("contentY").toReal() + 1));
            return row;
        };
        const int first = firstRow();
        const QList<Pin> &pins = m_controller->pins();
        const auto pinned = std::find_if(pins.begin(), pins.end(), [](const Pin &p) { return p.status == PinStatus::pinned; });
        QVERIFY(pinned != pins.end());
        wait(m_controller->pinRun()->unpinPinTask(*pinned));
        const auto pending = std::find_if(m_controller->pins().begin(), m_controller->pins().end(),
                                          [](const Pin &p) { return p.status != PinStatus::pinned; });
        QVERIFY(pending != m_controller->pins().end());
        wait(m_controller->pinRun()->pinPinsTask({*pending}));  // a pin event
        QTest::qWait(50);  // the view's polish after the model's signals
        QCOMPARE(tree->property("contentY").toReal(), y);
        QCOMPARE(firstRow(), first);
    }

    // The pseudo-locale (every text in brackets and 40 % longer) at the smallest window: no text
    // of the screen is cut off but those that elide by design (titles and addresses the user
    // owns), and every text of the screen's own is translated.
    void pseudoLocaleAtMinimumSize()
    {
        qputenv("KOLVEX_PSEUDO_LOCALE", "1");
        QVERIFY(kolvex::ui::installTranslators());
        const auto cleanup = qScopeGuard([this] {
            qunsetenv("KOLVEX_PSEUDO_LOCALE");
            for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>()) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
            m_engine.retranslate();
            m_controller->selectFandom(1);
            m_controller->selectFandom(0);
        });
        m_engine.retranslate();
        m_kubo->noteRepoSize(m_kubo->repoSize());  // its texts are made in C++, on change
        // The rows' texts come from the models: shown afresh, they are made again, translated.
        m_controller->selectFandom(1);
        m_controller->selectFandom(0);
        m_window->resize(780, 560);
        QTest::qWait(200);
        shoot(QStringLiteral("dashboard-pseudo"));

        // Allowed: the user's own words and the platform's names (titles, file names, the address,
        // the fandom), figures and versions, which elide where the row is fixed; a row's
        // one-line subtitle; the breadcrumb's root, which gives way to the actions; the search
        // hint (the field is its accessible name too).
        const QSet<QString> elides{QStringLiteral("itemTitle"), QStringLiteral("setTitle"), QStringLiteral("variantTitle"),
                                   QStringLiteral("assetFileName"), QStringLiteral("emailText"), QStringLiteral("fandomName"),
                                   QStringLiteral("cidText"), QStringLiteral("daemonSubLine"), QStringLiteral("bannerErrorText"),
                                   QStringLiteral("breadcrumbTitle"), QStringLiteral("breadcrumbRoot"), QStringLiteral("appVersionText"),
                                   QStringLiteral("itemSubtitle"), QStringLiteral("heroTitle"), QStringLiteral("diagValue")};
        QQuickItem *search = find(QStringLiteral("searchField"));
        QList<QQuickItem *> all;
        collect(m_window->contentItem(), all);
        auto *tree = find(QStringLiteral("collectionTree"));
        QStringList clipped, untranslated;
        for (QQuickItem *item : std::as_const(all)) {
            if (!item->inherits("QQuickText") || !item->isVisible() || item->opacity() == 0 || search->isAncestorOf(item))
                continue;
            const QString text = item->property("text").toString();
            if (text.trimmed().isEmpty())
                continue;
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const bool inTree = tree && tree->isAncestorOf(item);
            if (inTree && !tree->mapRectToScene(tree->boundingRect()).intersects(rect))
                continue;  // a row scrolled out of view
            if (!elides.contains(item->objectName()) && item->property("truncated").toBool())
                clipped.append(item->objectName() + u'=' + text);
            else if (!inTree && !QRectF(0, 0, m_window->width(), m_window->height()).contains(rect.adjusted(1, 1, -1, -1)))
                clipped.append(item->objectName() + u'=' + text + QStringLiteral(" (outside the window)"));
            static const QRegularExpression word(QStringLiteral("[A-Za-z]{3}"));
            if (!elides.contains(item->objectName()) && !text.contains(u'[') && text.contains(word))
                untranslated.append(item->objectName() + u'=' + text);
        }
        for (const QString &text : std::as_const(clipped))
            qInfo().noquote() << "clipped:" << text;
        for (const QString &text : std::as_const(untranslated))
            qInfo().noquote() << "untranslated:" << text;
        QCOMPARE(clipped.join(u"|"), QString());
        QCOMPARE(untranslated.join(u"|"), QString());
    }
};

QTEST_MAIN(TestDashboardScreens)

#include "tst_dashboard_screens.moc"
