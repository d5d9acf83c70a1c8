#pragma once

#include <QObject>

namespace kolvex {

// The dashboard's long operations take turns here: one of Pin All, verify, export and free space
// at a time, with the progress the toolbar shows for it. The archive actions also wait for the
// rows a selective pin holds, which they would read while they change; Pin All does not (it
// leaves those rows to their pin).
class OperationGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(Operation current READ current NOTIFY changed)
    Q_PROPERTY(int done READ done NOTIFY progressChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)

public:
    enum class Operation { None, PinAll, Verify, Export, FreeSpace };
    Q_ENUM(Operation)

    explicit OperationGate(QObject *parent = nullptr);

    Operation current() const { return m_current; }
    bool busy() const { return m_current != Operation::None; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    bool rowsInFlight() const { return m_rowsInFlight; }

    // Whether `operation` could start now.
    bool mayBegin(Operation operation) const;
    // Takes the turn with no progress yet; false (and nothing changes) when it may not begin.
    Q_INVOKABLE bool begin(kolvex::OperationGate::Operation operation);
    // Gives the turn back; only the operation holding it can.
    Q_INVOKABLE void end(kolvex::OperationGate::Operation operation);
    // The progress of the operation holding the turn.
    Q_INVOKABLE void setProgress(int done, int total);
    // Whether a selective pin holds rows.
    void setRowsInFlight(bool inFlight);

signals:
    // The operation or whether rows are in flight changed: what mayBegin answers.
    void changed();
    void progressChanged();

private:
    Operation m_current = Operation::None;
    int m_done = 0;
    int m_total = 0;
    bool m_rowsInFlight = false;
};

}  // namespace kolvex
