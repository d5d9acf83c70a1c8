// Renders the dashboard offscreen over stand-ins for the controller and the KuboService
// (StandInDashboard.qml), checks what the screens show, and writes PNGs to build/screenshots/
// for people to look at.
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "config/app_version.h"
#include "fonts.h"
#include "picture.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)

class TestDashboardScreens : public QObject {
    Q_OBJECT

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QObject *m_controller = nullptr;
    QObject *m_kubo = nullptr;
    QTemporaryDir m_pictures;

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

    // A picture file drawn like fake-cdn's pictures mode; returns its URL.
    QString pictureUrl(const QByteArray &seed)
    {
        const QString path = m_pictures.filePath(QString::fromLatin1(seed.toHex()) + QStringLiteral(".png"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(kolvex::peer::seededPng(seed)) <= 0)
            return {};
        return QUrl::fromLocalFile(path).toString();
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

private slots:
    void initTestCase()
    {
        kolvex::ui::loadFonts();
        kolvex::initAppVersion();
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&m_engine, QUrl::fromLocalFile(QStringLiteral(KOLVEX_STAND_IN_QML)));
        QObject *object = component.create();
        QVERIFY2(object, qPrintable(component.errorString()));
        m_window.reset(qobject_cast<QQuickWindow *>(object));
        QVERIFY(m_window);
        m_controller = m_window->property("controller").value<QObject *>();
        m_kubo = m_window->property("kubo").value<QObject *>();
        QVERIFY(m_controller && m_kubo);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void collapsed()
    {
        m_controller->setProperty("tree", m_window->property("collapsedModel"));
        shoot(QStringLiteral("dashboard-collapsed"));
        QCOMPARE(find(QStringLiteral("fandomCard0"))->property("countsText").toString(), QStringLiteral("3 sets · 3 items"));
        QCOMPARE(find(QStringLiteral("fandomCard0"))->property("pinnedText").toString(), QStringLiteral("3/7"));
        QCOMPARE(find(QStringLiteral("heroStrip"))->property("percentText").toString(), QStringLiteral("42.9% replicated"));
        QVERIFY(find(QStringLiteral("toast"))->isVisible());
        QVERIFY(find(QStringLiteral("pinAllButton"))->isEnabled());
    }

    void expandedToAssets()
    {
        m_controller->setProperty("tree", m_window->property("expandedModel"));
        m_controller->setProperty("showFailedPinsBanner", false);
        QObject *toaster = m_controller->property("toaster").value<QObject *>();
        toaster->setProperty("success", false);
        toaster->setProperty("message", QStringLiteral("Pinning 3/40…"));
        QObject *pinRun = m_controller->property("pinRun").value<QObject *>();
        pinRun->setProperty("pinningAll", true);
        pinRun->setProperty("done", 3);
        pinRun->setProperty("total", 40);
        shoot(QStringLiteral("dashboard-expanded"));
        QCOMPARE(find(QStringLiteral("cancelButton"))->property("text").toString(), QStringLiteral("Cancel (3/40)"));
        pinRun->setProperty("pinningAll", false);
    }

    // The pictures of the avatar and the thumbnails show rounded corners: the pixel in each
    // corner is the fill the row paints, the middle is the picture's own.
    void picturesHaveRoundedCorners()
    {
        QObject *rows = m_window->property("expandedModel").value<QObject *>();
        QVERIFY(rows);
        const QList<QPair<int, QByteArray>> pictures{{1, "/items/avatar.png"}, {2, "/variants/holo.png"},
                                                     {3, "/assets/front.png"}, {4, "/assets/back.png"}};
        for (const auto &[row, seed] : pictures) {
            const QString url = pictureUrl(seed);
            QVERIFY(!url.isEmpty());
            QVERIFY(QMetaObject::invokeMethod(rows, "setProperty", Q_ARG(int, row), Q_ARG(QString, QStringLiteral("imageUrl")),
                                              Q_ARG(QVariant, url)));
        }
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
        m_controller->setProperty("showFailedPinsBanner", true);
        m_controller->property("toaster").value<QObject *>()->setProperty("visible", false);
        auto *banner = find(QStringLiteral("failedPinsBanner"));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->property("title").toString(), QStringLiteral("2 assets failed to pin"));
        shoot(QStringLiteral("dashboard-failed-pins"));
    }

    void daemonErrorBanner()
    {
        m_kubo->setProperty("errorMessage", QStringLiteral("Kubo exited with code 1 before it was ready"));
        m_kubo->setProperty("lastExitCode", 1);
        m_kubo->setProperty("status", 3);
        auto *banner = find(QStringLiteral("daemonErrorBanner"));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->property("exitCodeText").toString(), QStringLiteral("1"));
        QVERIFY(!find(QStringLiteral("pinAllButton"))->isEnabled());
        QTest::qWait(100);
        checkInside(QStringLiteral("retryConnectionButton"));
        shoot(QStringLiteral("dashboard-daemon-error"));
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
        for (const char *name : {"syncItem", "resetItem", "findItem", "clearSearchItem", "launchAtLoginItem",
                                 "keepInTrayItem", "quitItem"})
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
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        // Closed, the menu leaves the window's tree or stays there hidden.
        QTRY_VERIFY(!findIn(m_window->contentItem(), QStringLiteral("quitItem"))
                    || !findIn(m_window->contentItem(), QStringLiteral("quitItem"))->isVisible());
    }

    void minimumWindow()
    {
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
};

QTEST_MAIN(TestDashboardScreens)

#include "tst_dashboard_screens.moc"
