/*
 * Runs the QML tests of the page against a real controller that talks to a peer process on short
 * delays. Qt Quick Test drives the Setup slots in order: fonts and a started Fixture once the
 * application exists, then registration of that Fixture with the QML engine, and a stop after the
 * last test. The properties are constant, so start() has to finish before QML reads them.
 */
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

#include "firebase/auth/auth_token_store.h"
#include "fonts.h"
#include "pinning_service_peers.h"
#include "replication/replication_controller.h"
#include "store/database.h"
#include "test_support.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)

using namespace kolvex;
using namespace kolvex::test;

// A real ReplicationController for the page (import Kolvex.Fixture; Fixture.controller), over a
// SQLite file, a token store in memory and the strict double (Fixture.endpoint), with a small
// collection over two fandoms.
class Fixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(kolvex::ReplicationController *controller READ controller CONSTANT)
    Q_PROPERTY(QString endpoint READ endpoint CONSTANT)
    Q_PROPERTY(QString token READ token CONSTANT)
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)

public:
    // Lends the pointer: the Fixture keeps ownership, and the result is null before start() and
    // after stop().
    ReplicationController *controller() const { return m_controller.get(); }
    QString endpoint() const { return m_peer->endpoint().toString(); }
    QString token() const { return QString::fromLatin1(PinningServicePeer::kToken); }
    QString screenshotDir() const { return qEnvironmentVariable("KOLVEX_SCREENSHOT_DIR"); }

    void start()
    {
        // The database has to be open before the controller can be built from it, and load() is
        // awaited before the collection is handed over.
        m_home = std::make_unique<TempHome>();
        m_peer = std::make_unique<PinningServicePeer>(QStringList{"--queued-ms", "50", "--pinning-ms", "50"});
        m_db = wait(Database::open(m_dir.filePath(QStringLiteral("kolvex_ipfs.db"))));
        ReplicationEngine::Options options;
        options.policy.pendingFirst = std::chrono::milliseconds(200);
        m_controller = std::make_unique<ReplicationController>(*m_db, m_tokens, options);
        wait(m_controller->load());
        QList<ReplicaAsset> assets;
        // Items 0 to 4 go to alpha and 5 to 7 to beta, so the groups differ in size: five and
        // three.
        for (int i = 0; i < 8; ++i)
            assets.append({QStringLiteral("item:%1").arg(i), QStringLiteral("https://cdn.test/%1.png").arg(i), fakeCid(i),
                           i < 5 ? QStringLiteral("alpha") : QStringLiteral("beta"), QStringLiteral("A · S · %1").arg(i)});
        m_controller->setCollection(assets);
    }
    void stop()
    {
        // The controller goes first because it was built on the database, and the peer goes after
        // both.
        m_controller.reset();
        m_db.reset();
        m_peer.reset();
        m_home.reset();
    }

private:
    std::unique_ptr<TempHome> m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<PinningServicePeer> m_peer;
    std::unique_ptr<Database> m_db;
    InMemoryAuthTokenStore m_tokens;
    std::unique_ptr<ReplicationController> m_controller;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        kolvex::ui::loadFonts();
        m_fixture = std::make_unique<Fixture>();
        m_fixture->start();
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // Qt 6.4 does not look in the resource file system for imports by default.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // QML does not take ownership of the instance, so it must outlive the engine.
        qmlRegisterSingletonInstance("Kolvex.Fixture", 1, 0, "Fixture", m_fixture.get());
    }
    // Empties the Fixture but keeps the object itself, which the engine's singleton still points
    // to.
    void cleanupTestCase() { m_fixture->stop(); }

private:
    std::unique_ptr<Fixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_replication_page, Setup)

#include "tst_replication_page.moc"
