#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

namespace kolvex {

// The most recent lines of a log, oldest first, bounded so a chatty source cannot grow it
// without end. append() may be called from any thread; changed() is queued to the book's own.
// It is what a user copies into a support request, so secrets must be masked before they
// reach it, as for any log line.
class LogBook : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY changed)

public:
    explicit LogBook(int capacity = 1000, QObject *parent = nullptr);

    int capacity() const { return m_capacity; }
    void append(const QString &line);
    QStringList lines() const;
    int lineCount() const;
    // The lines joined by newlines, newest last.
    QString text() const;
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    void notify();

    const int m_capacity;
    mutable QMutex m_mutex;
    std::deque<QString> m_lines;
    bool m_notifyPending = false;
};

}  // namespace kolvex
