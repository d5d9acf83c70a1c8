#pragma once

// The real app (its QML window, start-up and services) in this process, rendered offscreen and
// driven through mouse and keyboard events, and the static CDN it reads its pictures from; shared
// by the end-to-end test and the benchmark of Pin All in the running app.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "startup/kolvex_ipfs_app.h"
#include "pinning/pin_service.h"
#include "test_support.h"

namespace kolvex::test {

inline QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(f.readAll()).trimmed();
}

inline void collectItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    if (!item)
        return;
    if (item->objectName() == name)
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectItems(child, name, out);
}

// A non-visual object (a popup, say) owned by some item of the window.
inline QObject *findObject(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (QObject *own = item->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return own;
    for (QQuickItem *child : item->childItems()) {
        if (QObject *found = findObject(child, name))
            return found;
    }
    return nullptr;
}

// The visible items with this objectName, top to bottom.
inline QList<QQuickItem *> visibleItems(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> all;
    collectItems(window->contentItem(), name, all);
    QList<QQuickItem *> shown;
    for (QQuickItem *item : std::as_const(all)) {
        if (item->isVisible() && item->width() > 0 && item->height() > 0)
            shown.append(item);
    }
    std::sort(shown.begin(), shown.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return shown;
}

inline QQuickItem *visibleItem(QQuickWindow *window, const QString &name)
{
    const auto items = visibleItems(window, name);
    return items.isEmpty() ? nullptr : items.first();
}

// Qt 6.4 has keyClicks only for widgets.
inline void typeText(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Lets the window draw a frame, so that what a click lands on is what the user would see.
inline void settle(QQuickWindow *window)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    swapped.wait(2000);
}

inline void click(QQuickWindow *window, QQuickItem *item)
{
    settle(window);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// One run of the app: its window, loaded as the host loads it, and the root start-up hands it.
// One run of the app: its window, loaded as the host loads it, and the root start-up hands it.
class RunningApp {
public:
    explicit RunningApp(const ServiceOptions &options)
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->setInitialProperties({{QStringLiteral("startup"), QVariant::fromValue<QObject *>(&m_startup)}});
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Kolvex/App/AppWindow.qml")));
        if (m_engine->rootObjects().isEmpty())
            qFatal("the app window did not load");
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        startAppRoot(&m_startup, options);
    }

    // The window goes first, then the app root with the start-up object, as when the app quits.
    ~RunningApp() { m_engine.reset(); }

    QQuickWindow *window() const { return m_window; }
    KolvexIpfsApp *app() const { return m_startup.app(); }
    DashboardController *dashboard() const
    {
        return app() ? app()->dashboard() : nullptr;
    }
    KuboService *kubo() const { return app() ? app()->services().kuboService.get() : nullptr; }
    QString startupError() const { return m_startup.errorReport(); }

    QList<Pin> pinRows() const { return wait(app()->services().pinService->repository.getAll()); }

    QQuickItem *item(const QString &name) const { return visibleItem(m_window, name); }
    bool has(const QString &name) const { return item(name) != nullptr; }
    bool clickItem(const QString &name) const
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        click(m_window, target);
        return true;
    }

private:
    AppStartup m_startup;  // declared first: it outlives the engine, as in the host
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

// nginx serving root() on a free loopback port (scripts/picture-server.sh), stopped with the object.
class PictureServer {
public:
    PictureServer()
    {
        m_script = qEnvironmentVariable("KOLVEX_SOURCE_DIR") + QStringLiteral("/scripts/picture-server.sh");
        QProcess start;
        start.setProcessChannelMode(QProcess::MergedChannels);
        start.start(QStringLiteral("bash"), {m_script, QStringLiteral("start"), m_state.path()});
        if (!start.waitForFinished(30000) || start.exitCode() != 0) {
            m_failure = QString::fromUtf8(start.readAll());
            return;
        }
        m_url = QString::fromUtf8(start.readAll()).trimmed();
    }
    ~PictureServer()
    {
        QProcess::execute(QStringLiteral("bash"), {m_script, QStringLiteral("stop"), m_state.path()});
    }
    PictureServer(const PictureServer &) = delete;
    PictureServer &operator=(const PictureServer &) = delete;

    bool ready() const { return !m_url.isEmpty(); }
    QString failure() const { return m_failure; }
    // "http://127.0.0.1:PORT"
    QString url() const { return m_url; }
    // What it serves; files written here are served at once.
    QString root() const { return m_state.filePath(QStringLiteral("root")); }

private:
    QTemporaryDir m_state;
    QString m_script;
    QString m_url;
    QString m_failure;
};

}  // namespace kolvex::test
