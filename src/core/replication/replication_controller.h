#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

#include "replication/replication_engine.h"
#include "replication/replication_settings.h"

namespace kolvex {

class AuthTokenStore;
class Database;

// The remote services as the Replication page lists them, one row per service.
class ReplicationServicesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ServiceIdRole = Qt::UserRole + 1,  // QString
        NameRole,                          // QString
        EndpointRole,                      // QString
        KindRole,                          // QString: "service" or "cluster"
        StateTextRole,                     // QString: what the replication is doing, or why not
        PinnedRole,                        // int: assets pinned on the service
        TotalRole,                         // int: assets of the collection to replicate there
        FailedRole,                        // int: assets the service could not pin
        PausedRole,                        // bool
        ReplicateRole,                     // bool: "Replicate my collection"
        ConnectionTextRole,                // QString: the last "Test connection" answer
        ConnectedRole,                     // bool: that answer was "Connected"
    };
    Q_ENUM(Role)

    struct Row {
        ServiceSettings settings;
        QString stateText;
        int pinned = 0;
        int total = 0;
        int failed = 0;
        QString connectionText;
        bool connected = false;
        bool operator==(const Row &) const = default;
    };

    explicit ReplicationServicesModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const QList<Row> &rows() const { return m_rows; }
    void update(const QList<Row> &rows);

private:
    QList<Row> m_rows;
};

// The QML face of replication: the services (add, remove, pause, test, replicate on/off, retry),
// one engine per service that replicates, the banner of a refused token, and the figures
// "On {service}: {pinned}/{total}" overall and per fandom. Settings in ReplicationSettings,
// tokens in the token store (the keychain in the app), rows in remote_pins.
class ReplicationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(ReplicationServicesModel *services READ services CONSTANT)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(QStringList overallFigures READ overallFigures NOTIFY figuresChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString addError READ addError NOTIFY addErrorChanged)

public:
    ReplicationController(Database &database, AuthTokenStore &tokens, ReplicationEngine::Options engineOptions,
                          QObject *parent = nullptr);
    ReplicationController(Database &database, AuthTokenStore &tokens, QObject *parent = nullptr)
        : ReplicationController(database, tokens, ReplicationEngine::Options{}, parent)
    {
    }
    ~ReplicationController() override;

    ReplicationServicesModel *services() { return &m_model; }
    QString bannerText() const { return m_banner; }
    QStringList overallFigures() const;
    bool busy() const { return m_busy > 0; }
    QString addError() const { return m_addError; }

    // Reads the services and their rows, starts the engines that replicate.
    QCoro::Task<> load();
    // The collection and the node's addresses, from the dashboard and the daemon.
    void setCollection(QList<ReplicaAsset> assets);
    void setNodeAddresses(QStringList addresses);

    // "" when the text is a usable endpoint, else why not.
    Q_INVOKABLE QString endpointError(const QString &text) const;
    // Adds a service (kind "service" with a token, or "cluster" with user and password, whose
    // token comes from the cluster). addError says why not; serviceAdded follows success.
    Q_INVOKABLE void addService(const QString &name, const QString &endpoint, const QString &kind,
                                const QString &token, const QString &user, const QString &password);
    // Removes the service, its token and its rows (the copies it holds stay there).
    Q_INVOKABLE void removeService(const QString &serviceId);
    Q_INVOKABLE void setPaused(const QString &serviceId, bool paused);
    Q_INVOKABLE void setReplicate(const QString &serviceId, bool on);
    Q_INVOKABLE void testConnection(const QString &serviceId);
    Q_INVOKABLE void retryFailed(const QString &serviceId);
    // A new token for a service (after the banner): stored, and the service resumes.
    Q_INVOKABLE void updateToken(const QString &serviceId, const QString &token);
    // "On {service}: {pinned}/{total}" for each service that replicates, for one fandom.
    Q_INVOKABLE QStringList remoteFigures(const QString &fandomKey) const;
    // Where an asset is: this node and each service, with its state; one line each.
    Q_INVOKABLE QString assetLocations(const QString &nftId, const QString &assetUrl, bool pinnedHere) const;

    // Tests and start-up: the engine of a service while it runs.
    ReplicationEngine *engine(const QString &serviceId) const { return m_engines.value(serviceId).get(); }

    // Whether anything reads the collection: with no service configured nothing does, and the
    // largest collections' list costs tens of megabytes to keep. collectionNeeded() says when
    // it becomes so (at load, or when the first service is added).
    bool needsCollection() const { return !m_settings.isEmpty(); }

signals:
    void collectionNeeded();
    void bannerChanged();
    void figuresChanged();
    void busyChanged();
    void addErrorChanged();
    void serviceAdded(const QString &serviceId);
    void connectionTested(const QString &serviceId, bool connected, const QString &text);

private:
    QCoro::Task<> addServiceTask(ServiceSettings settings, QString token, QString password);
    QCoro::Task<> testTask(QString serviceId);
    QCoro::Task<> removeTask(QString serviceId);
    QCoro::Task<> updateTokenTask(QString serviceId, QString token);
    QCoro::Task<> startEngine(ServiceSettings settings);
    void stopEngine(const QString &serviceId);
    void syncEngines();
    void refresh();
    void setBusy(bool on);
    void setAddError(QString text);
    ServiceSettings *settingsOf(const QString &serviceId);
    void saveSettings() { m_settingsStore.setServices(m_settings); }

    Database &m_database;
    AuthTokenStore &m_tokens;
    ReplicationEngine::Options m_engineOptions;
    ReplicationSettings m_settingsStore;
    QList<ServiceSettings> m_settings;
    QHash<QString, std::shared_ptr<ReplicationEngine>> m_engines;
    QHash<QString, QList<RemotePinRow>> m_storedRows;  // rows of services without a running engine
    QHash<QString, QString> m_connection;
    QHash<QString, bool> m_connected;
    QHash<QString, QString> m_unauthorized;  // service id -> banner text
    QList<ReplicaAsset> m_collection;
    QHash<PinKeyView, qsizetype> m_assetsByKey;  // position in m_collection of each asset with a CID (views into it)
    QStringList m_addresses;
    ReplicationServicesModel m_model;
    QString m_banner;
    QString m_addError;
    int m_busy = 0;
    bool m_collectionKnown = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace kolvex
