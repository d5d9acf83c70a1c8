/*
 * Grants a single turn by keeping one current operation, and signals only when the turn, its
 * figures or the row flag really change.
 */
#include "dashboard/operation_gate.h"

namespace kolvex {

OperationGate::OperationGate(QObject *parent) : QObject(parent) {}

bool OperationGate::mayBegin(Operation operation) const
{
    // With rows in flight, an idle gate still admits PinAll but refuses Verify.
    return operation != Operation::None && !busy() && (operation == Operation::PinAll || !m_rowsInFlight);
}

bool OperationGate::begin(Operation operation)
{
    if (!mayBegin(operation))
        return false;
    m_current = operation;
    setProgress(0, 0);
    emit changed();
    return true;
}

void OperationGate::end(Operation operation)
{
    // On an idle gate end(None) would match m_current; the busy check stops a needless changed().
    if (operation != m_current || !busy())
        return;
    m_current = Operation::None;
    setProgress(0, 0);
    emit changed();
}

void OperationGate::setProgress(int done, int total)
{
    // An idle gate takes only 0/0, so end() can still clear the figures after m_current is None,
    // while a late 3/10 is dropped.
    if (!busy() && (done != 0 || total != 0))
        return;
    if (done == m_done && total == m_total)
        return;
    m_done = done;
    m_total = total;
    emit progressChanged();
}

void OperationGate::setRowsInFlight(bool inFlight)
{
    if (inFlight == m_rowsInFlight)
        return;
    m_rowsInFlight = inFlight;
    emit changed();
}

}  // namespace kolvex
