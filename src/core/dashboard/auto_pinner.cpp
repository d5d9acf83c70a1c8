/*
 * Collects the pin keys of new rows and hands them to startRun as one batch when the daemon is
 * ready and the gate would allow a Pin All. New rows, gate changes and daemon changes all lead to
 * the same timer, whose timeout calls tryStart(). Keys that cannot start yet stay in m_waiting
 * until one of these triggers comes again.
 */
#include "dashboard/auto_pinner.h"

#include <QSettings>

#include <utility>

#include "dashboard/operation_gate.h"
#include "desktop/desktop_settings.h"
#include "ipfs/kubo_service.h"
#include "util/logging.h"

namespace kolvex {

namespace {

const QString kPinNewKey = QStringLiteral("pinning/pinNewAutomatically");

}  // namespace

bool AutoPinner::storedEnabled()
{
    const QSettings settings(DesktopSettings::filePath(), QSettings::IniFormat);
    return settings.value(kPinNewKey, false).toBool();
}

AutoPinner::AutoPinner(OperationGate *gate, KuboService *kubo, QObject *parent)
    : QObject(parent), m_gate(gate), m_kubo(kubo), m_enabled(storedEnabled())
{
    m_look.setSingleShot(true);
    m_look.setInterval(0);
    connect(&m_look, &QTimer::timeout, this, &AutoPinner::tryStart);
    // Gate and daemon signals can be frequent, so the timer is started just when keys are waiting.
    const auto look = [this] {
        if (!m_waiting.isEmpty())
            m_look.start();
    };
    connect(m_gate, &OperationGate::changed, this, look);
    if (m_kubo)
        connect(m_kubo, &KuboService::changed, this, look);
}

void AutoPinner::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    // QSettings writes through a temporary file and a rename.
    QSettings settings(DesktopSettings::filePath(), QSettings::IniFormat);
    settings.setValue(kPinNewKey, on);
    settings.sync();
    qCInfo(lcPin).noquote() << (on ? QStringLiteral("new collectibles are pinned automatically")
                                   : QStringLiteral("new collectibles wait for Pin All"));
    if (!on)
        m_waiting.clear();
    emit enabledChanged();
}

void AutoPinner::rowsArrived(const QSet<QString> &pinKeys)
{
    if (!m_enabled || pinKeys.isEmpty())
        return;
    // A set union, so a key reported twice before the run starts is pinned once.
    m_waiting.unite(pinKeys);
    m_look.start();
}

void AutoPinner::tryStart()
{
    if (!m_enabled || m_waiting.isEmpty() || !startRun)
        return;
    // Not ready or not free: the next change of the daemon or the gate looks again.
    if (!m_kubo || m_kubo->status() != KuboService::KuboStatus::Ready || !m_gate->mayBegin(OperationGate::Operation::PinAll))
        return;
    // The waiting set is emptied before the run starts. Gate changes caused by that run then find
    // nothing to do, and keys that arrive during it form the next batch.
    QSet<QString> keys = std::exchange(m_waiting, {});
    // Rows may have been pinned or removed while they waited; if none is left, no run is started.
    if (stillPending)
        keys = stillPending(std::move(keys));
    if (keys.isEmpty())
        return;
    qCInfo(lcPin).noquote() << QStringLiteral("pinning %1 new %2 automatically")
                                   .arg(keys.size())
                                   .arg(keys.size() == 1 ? QStringLiteral("asset") : QStringLiteral("assets"));
    startRun(std::move(keys));
}

}  // namespace kolvex
