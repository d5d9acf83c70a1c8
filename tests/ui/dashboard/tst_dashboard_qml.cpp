#include <QDir>
#include <QFile>
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

#include "dashboard/dashboard_controller.h"
#include "fonts.h"
#include "ipfs/kubo_service.h"
#include "pin_peers.h"
#include "pinning/pin_service.h"
#include "store/database.h"
#include "test_support.h"
#include "util/plural_forms.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_PreferencesPlugin)

using namespace kolvex;
using namespace kolvex::test;

// The typed controllers the toolbar and the main area take: a DashboardController without
// projects over a real pin service and a daemon supervisor that adopted fake-kubo. The tests
// drive its operation gate to show a run's progress (import Kolvex.Fixture; Fixture.controller).
class Fixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(kolvex::DashboardController *controller READ controller CONSTANT)
    Q_PROPERTY(QString failure READ failure CONSTANT)

public:
    DashboardController *controller() const { return m_controller.get(); }
    QString failure() const { return m_failure; }

    void start()
    {
        m_daemon = std::make_unique<KuboPeer>();
        if (!m_daemon->ready()) {
            m_failure = m_daemon->failure();
            return;
        }
        m_home = std::make_unique<TempHome>();
        // The settings file (the automatic pin's choice) under that HOME.
        m_xdg = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", std::nullopt);
        m_service = std::make_unique<PinService>(*wait(openAppDatabase()), m_daemon->apiUrl());
        QDir().mkpath(m_bundle.filePath(QStringLiteral("Resources")));
        QFile::link(binPath(QStringLiteral("fake-kubo")), m_bundle.filePath(QStringLiteral("Resources/kubo")));
        KuboServiceOptions options;
        options.apiPort = quint16(m_daemon->apiUrl().port());
        options.gatewayPort = closedPort();
        options.swarmPort = closedPort();
        options.bundleDir = m_bundle.path();
        m_kubo = std::make_unique<KuboService>(options);
        wait(m_kubo->start());
        if (m_kubo->status() != KuboStatus::Ready) {
            m_failure = m_kubo->errorMessage();
            return;
        }
        DashboardOptions dashboard;
        dashboard.kuboService = m_kubo.get();
        m_controller = std::make_unique<DashboardController>(std::vector<std::unique_ptr<CollectionFeed>>{},
                                                             m_service.get(), QStringLiteral("uid-qml"), dashboard);
    }

    void stop()
    {
        m_controller.reset();
        m_kubo.reset();
        m_service.reset();
        m_xdg.reset();
        m_home.reset();
        m_daemon.reset();
    }

private:
    std::unique_ptr<KuboPeer> m_daemon;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<ScopedEnv> m_xdg;
    QTemporaryDir m_bundle;
    std::unique_ptr<PinService> m_service;
    std::unique_ptr<KuboService> m_kubo;
    std::unique_ptr<DashboardController> m_controller;
    QString m_failure;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        kolvex::ui::loadFonts();
        kolvex::installEnglishPluralForms();  // "1 asset failed to pin", as the app says it
        m_fixture = std::make_unique<Fixture>();
        m_fixture->start();
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // Qt 6.4 does not look in the resource file system for imports by default.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        qmlRegisterSingletonInstance("Kolvex.Fixture", 1, 0, "Fixture", m_fixture.get());
    }
    void cleanupTestCase() { m_fixture->stop(); }

private:
    std::unique_ptr<Fixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_dashboard_qml, Setup)

#include "tst_dashboard_qml.moc"
