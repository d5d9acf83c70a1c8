#include "screen_log.h"

#include <QQuickWindow>

#include "startup/kolvex_ipfs_app.h"
#include "util/logging.h"

namespace kolvex {

ScreenLog::ScreenLog(QQuickWindow *window, AppStartup *startup) : QObject(window), m_window(window), m_startup(startup)
{
    connect(startup, &AppStartup::appChanged, this, &ScreenLog::refresh);
    connect(startup, &AppStartup::errorReportChanged, this, &ScreenLog::refresh);
    connect(window, &QQuickWindow::beforeSynchronizing, this, [this] {
        QMutexLocker lock(&m_mutex);
        m_synced = m_pending;
    }, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, &ScreenLog::frameSwapped);
    refresh();
}

void ScreenLog::refresh()
{
    KolvexIpfsApp *app = m_startup ? m_startup->app() : nullptr;
    if (app != m_app) {
        if (m_app)
            disconnect(m_app, nullptr, this, nullptr);
        m_app = app;
        if (app)
            connect(app, &KolvexIpfsApp::screenChanged, this, &ScreenLog::refresh);
    }
    QString screen;
    if (m_startup && !m_startup->errorReport().isEmpty())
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
