/*
 * Turns a question to the window into an awaitable answer: confirm() suspends on a waiter stored
 * under a new id, and answerConfirm() or the destructor wakes it through a queued signal.
 */
#include "dashboard/confirm_broker.h"

#include <QCoroSignal>

namespace kolvex {

ConfirmBroker::ConfirmBroker(QObject *parent) : QObject(parent) {}

ConfirmBroker::~ConfirmBroker()
{
    for (const QPointer<ConfirmWaiter> &waiter : std::as_const(m_waiters)) {
        if (!waiter)
            continue;
        ConfirmWaiter *w = waiter;
        QMetaObject::invokeMethod(
            w, [w] { emit w->answered(false); }, Qt::QueuedConnection);
    }
}

QCoro::Task<bool> ConfirmBroker::confirm(QString title, QString text, QString cancelLabel, QString okLabel)
{
    const int id = ++m_nextId;
    auto *waiter = new ConfirmWaiter;
    // Stored before the signal goes out, since a directly connected slot may answer at once.
    m_waiters.insert(id, waiter);
    emit confirmRequested(id, title, text, cancelLabel, okLabel);
    // answerConfirm (or the destructor) answers on a later turn of the event loop.
    const bool yes = co_await qCoro(waiter, &ConfirmWaiter::answered);
    waiter->deleteLater();
    co_return yes;
}

void ConfirmBroker::answerConfirm(int id, bool yes)
{
    // take() removes the entry, so a second answer to the same id does nothing.
    const QPointer<ConfirmWaiter> waiter = m_waiters.take(id);
    if (!waiter)
        return;
    ConfirmWaiter *w = waiter;
    QMetaObject::invokeMethod(
        w, [w, yes] { emit w->answered(yes); }, Qt::QueuedConnection);
}

}  // namespace kolvex
