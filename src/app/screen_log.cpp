#include "screen_log.h"

#include <QQmlProperty>
#include <QQuickWindow>

#include "startup/kolvex_ipfs_app.h"
#include "util/logging.h"

namespace kolvex {

ScreenLog::ScreenLog(QQuickWindow *window) : QObject(window), m_window(window)
{
    QQmlProperty(window, QStringLiteral("app")).connectNotifySignal(this, SLOT(refresh()));
    QQmlProperty(window, QStringLiteral("errorReport")).connectNotifySignal(this, SLOT(refresh()));
    connect(window, &QQuickWindow::beforeSynchronizing, this, [this] {
        QMutexLocker lock(&m_mutex);
        m_synced = m_pending;
    }, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, &ScreenLog::frameSwapped);
    refresh();
}

void ScreenLog::refresh()
{
    auto *app = qobject_cast<KolvexIpfsApp *>(m_window->property("app").value<QObject *>());
    if (app != m_app) {
        if (m_app)
            disconnect(m_app, nullptr, this, nullptr);
        m_app = app;
        if (app)
            connect(app, &KolvexIpfsApp::screenChanged, this, &ScreenLog::refresh);
    }
    QString screen;
    if (!m_window->property("errorReport").toString().isEmpty())
        screen = QStringLiteral("error");
    else if (app && app->screen() != KolvexIpfsApp::Screen::Waiting)
        screen = app->screenName();
    {
        QMutexLocker lock(&m_mutex);
        m_pending = screen;
    }
    m_window->update();
}

void ScreenLog::frameSwapped()
{
    QString screen;
    {
        QMutexLocker lock(&m_mutex);
        screen = m_synced;
    }
    if (screen.isEmpty() || screen == m_logged)
        return;
    m_logged = screen;
    qCInfo(lcUi).noquote() << QStringLiteral("%1 screen shown").arg(screen);
}

}  // namespace kolvex
