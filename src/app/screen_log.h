#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

class QQuickWindow;

namespace kolvex {

class AppStartup;
class KolvexIpfsApp;

// Prints "[App] <screen> screen shown" once a screen (login, dashboard, error) is on a frame the
// window has drawn: a trace of start-up, and what a test of the installed program waits for.
class ScreenLog : public QObject {
    Q_OBJECT

public:
    // startup: what the window shows, the app root or the failure report.
    ScreenLog(QQuickWindow *window, AppStartup *startup);

private slots:
    void refresh();

private:
    void frameSwapped();

    QQuickWindow *m_window;
    QPointer<AppStartup> m_startup;
    QPointer<KolvexIpfsApp> m_app;
    // The screen the window should show, the one on the last frame synchronised (read on the
    // render thread while the GUI thread waits), and the last one logged.
    QMutex m_mutex;
    QString m_pending;
    QString m_synced;
    QString m_logged;
};

}  // namespace kolvex
