#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>


namespace kolvex {

// A question with two answers, asked through the window.
class ConfirmWaiter : public QObject {
    Q_OBJECT
signals:
    void answered(bool yes);
};

// Asks the window questions with two answers: each gets an id, goes out as confirmRequested and
// waits for answerConfirm with that id (the window's dialog, or a test).
class ConfirmBroker : public QObject {
    Q_OBJECT

public:
    explicit ConfirmBroker(QObject *parent = nullptr);
    // Open questions end as "no" on a later turn of the event loop; their operations then stop.
    ~ConfirmBroker() override;

    // Asks the window and returns its answer.
    QCoro::Task<bool> confirm(QString title, QString text, QString cancelLabel, QString okLabel);

public slots:
    // The answer to confirmRequested; a dialog closed without a choice answers false.
    void answerConfirm(int id, bool yes);

signals:
    void confirmRequested(int id, const QString &title, const QString &text, const QString &cancelLabel,
                          const QString &okLabel);

private:
    int m_nextId = 0;
    QHash<int, QPointer<ConfirmWaiter>> m_waiters;
};

}  // namespace kolvex
