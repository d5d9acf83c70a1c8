#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>

#include "ipfs/node_api.h"

namespace kolvex {

class DashboardController;
class KuboService;
class PinService;

// The dashboard's archive actions: free space on the node (repo/gc), verify that every pinned
// asset is complete on it, and export the pinned assets as one CAR file each with a manifest.
// One action runs at a time, never while a pin runs; each shows its progress in the toolbar
// with Cancel, like Pin All, and ends with a toast.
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
    ArchiveController(DashboardController *dashboard, PinService *pinService, KuboService *kubo);
    ~ArchiveController() override;

    bool running() const { return !m_activity.isEmpty(); }
    QString activity() const { return m_activity; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    bool cancelRequested() const { return m_cancelRequested; }
    QString cancelButtonText() const;
    // The daemon is ready and nothing pins or runs.
    bool actionsEnabled() const;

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

private:
    bool begin(const QString &activity, int total);
    void progress(int done, const QString &toast);
    void end();
    NodeApi &node() const;

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    DashboardController *m_dashboard;
    PinService *m_pinService;
    KuboService *m_kubo;
    QString m_activity;
    int m_done = 0;
    int m_total = 0;
    bool m_cancelRequested = false;
};

// "1.2 MB": a byte count as the panel and the toasts show it.
QString sizeText(qint64 bytes);

}  // namespace kolvex
