#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>

#include "dashboard/operation_gate.h"
#include "ipfs/node_api.h"
#include "store/pin.h"

namespace kolvex {

class ConfirmBroker;
class GroupsCache;
class KuboService;
class PinService;
class Toaster;

// The dashboard's archive actions: free space on the node (repo/gc), verify that every pinned
// asset is complete on it, and export the pinned assets as one CAR file each with a manifest.
// Each takes the operation gate's turn, so one runs at a time and never beside Pin All or a
// selective pin; each shows its progress in the toolbar with Cancel, like Pin All, and ends with
// a toast.
class ArchiveController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString activity READ activity NOTIFY changed)  // "", "verify", "export", "gc"
    Q_PROPERTY(int done READ done NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(bool cancelRequested READ cancelRequested NOTIFY changed)
    Q_PROPERTY(QString cancelButtonText READ cancelButtonText NOTIFY changed)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY changed)

public:
    // rows: the dashboard's collection and pin rows, read when an action starts.
    ArchiveController(const GroupsCache &rows, PinService *pinService, KuboService *kubo, OperationGate *gate,
                      Toaster *toaster, ConfirmBroker *confirm, QObject *parent = nullptr);
    ~ArchiveController() override;

    bool running() const;
    QString activity() const;
    int done() const;
    int total() const;
    bool cancelRequested() const { return m_cancelRequested; }
    QString cancelButtonText() const;
    // The daemon is ready and the gate would let an action begin.
    bool actionsEnabled() const;

    // The fandom an export without allFandoms takes: the one the dashboard shows.
    void setShownProjectId(const QString &projectId) { m_shownProjectId = projectId; }

    QCoro::Task<> freeSpaceTask();
    QCoro::Task<> verifyPinsTask();
    // Exports the shown fandom's pinned assets, or every fandom's with allFandoms.
    QCoro::Task<> exportArchiveTask(QString folder, bool allFandoms);

    static constexpr const char *kManifestJson = "manifest.json";
    static constexpr const char *kManifestCsv = "manifest.csv";

public slots:
    void freeSpace();
    void verifyPins();
    void exportArchive(const QUrl &folder, bool allFandoms);
    void cancel();

signals:
    void changed();
    // Verify sent rows back to pending: every row as the table holds it now.
    void pinsReloaded(const QList<Pin> &rows);

private:
    bool begin(OperationGate::Operation operation, int total);
    void progress(int done, const QString &toast);
    void end();
    NodeApi &node() const;

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    const GroupsCache &m_rows;
    PinService *m_pinService;
    KuboService *m_kubo;
    OperationGate *m_gate;
    Toaster *m_toaster;
    ConfirmBroker *m_confirm;
    QString m_shownProjectId;
    bool m_cancelRequested = false;
};

// "1.2 MB": a byte count as the panel and the toasts show it.
QString sizeText(qint64 bytes);

}  // namespace kolvex
