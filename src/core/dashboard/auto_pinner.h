#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

namespace kolvex {

class KuboService;
class OperationGate;

// "Pin new collectibles automatically": the rows that the collection's changes bring while the
// dashboard is open are pinned by a Pin All of their own, once the daemon is ready and no other
// long operation holds the turn (after a Pin All or an export already running). Off until the
// collector turns it on; the choice is kept in the settings file across restarts.
class AutoPinner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    AutoPinner(OperationGate *gate, KuboService *kubo, QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    // Stores the choice; turned off, the rows still waiting are left pending.
    void setEnabled(bool on);

    // Pin keys of rows just written for new assets; pinned when their turn comes, if enabled.
    void rowsArrived(const QSet<QString> &pinKeys);
    const QSet<QString> &waiting() const { return m_waiting; }

    // Starts the Pin All of these keys (set by the pin runs).
    std::function<void(QSet<QString>)> startRun;
    // Keeps the keys whose rows are still pending (set by the dashboard); unset keeps all.
    std::function<QSet<QString>(QSet<QString>)> stillPending;

    // The stored choice, as a new dashboard starts with it.
    static bool storedEnabled();

signals:
    void enabledChanged();

private:
    void tryStart();

    OperationGate *m_gate;
    KuboService *m_kubo;
    bool m_enabled;
    QSet<QString> m_waiting;
    // Coalesces the reasons to look (rows, the gate, the daemon) into one look on a later turn,
    // so a run is never started from inside the signal of the one ending.
    QTimer m_look;
};

}  // namespace kolvex
