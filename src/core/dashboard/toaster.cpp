#include "dashboard/toaster.h"

namespace kolvex {

Toaster::Toaster(std::chrono::milliseconds duration, QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(duration);
    connect(&m_timer, &QTimer::timeout, this, &Toaster::clear);
}

void Toaster::show(const QString &message, bool success, bool autoDismiss)
{
    m_timer.stop();
    m_visible = true;
    m_success = success;
    m_message = message;
    emit changed();
    if (autoDismiss)
        m_timer.start();
}

void Toaster::clear()
{
    m_visible = false;
    m_success = false;
    m_message.clear();
    emit changed();
}

}  // namespace kolvex
