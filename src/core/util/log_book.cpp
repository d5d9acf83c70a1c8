/*
 * Keeps the newest lines in a mutex-guarded queue and tells listeners of changes. Appending drops
 * the oldest lines beyond the capacity and queues at most one pending notify(), which emits
 * changed() after the lock is released, so a slot can call lines() without deadlock.
 */
#include "util/log_book.h"

#include <QMetaObject>
#include <QMutexLocker>

namespace kolvex {

LogBook::LogBook(int capacity, QObject *parent)
    : QObject(parent), m_capacity(std::max(1, capacity))
{
}

void LogBook::append(const QString &line)
{
    {
        QMutexLocker lock(&m_mutex);
        m_lines.push_back(line);
        while (int(m_lines.size()) > m_capacity)
            m_lines.pop_front();
        // One signal for a burst of lines: the view redraws once per event-loop turn.
        if (m_notifyPending)
            return;
        m_notifyPending = true;
    }
    QMetaObject::invokeMethod(this, &LogBook::notify, Qt::QueuedConnection);
}

void LogBook::notify()
{
    {
        QMutexLocker lock(&m_mutex);
        // Cleared before the signal, so a line appended while slots run queues another one.
        m_notifyPending = false;
    }
    emit changed();
}

QStringList LogBook::lines() const
{
    QMutexLocker lock(&m_mutex);
    return QStringList(m_lines.begin(), m_lines.end());
}

int LogBook::lineCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_lines.size());
}

QString LogBook::text() const
{
    return lines().join(u'\n');
}

void LogBook::clear()
{
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }
    emit changed();
}

}  // namespace kolvex
