#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "config/app_paths.h"
#include "config/project_registry.h"
#include "startup/kolvex_ipfs_app.h"
#include "startup/startup.h"
#include "store/database.h"
#include "test_support.h"

Q_IMPORT_QML_PLUGIN(Kolvex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_PreferencesPlugin)
Q_IMPORT_QML_PLUGIN(Kolvex_AppPlugin)

using namespace kolvex;
using namespace kolvex::test;

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init() { FirebaseApp::resetAllForTesting(); }

    void wiresEveryProjectInOrderThenOpensTheDatabase()
    {
        TempHome home;
        QStringList names;
        bool databaseBeforeApps = false;
        auto services = wait(initServices([&](const FirebaseOptions &o, const std::optional<QString> &name) {
            names << name.value_or("<default>");
            databaseBeforeApps |= QFile::exists(databasePath());  // the database comes after every app
            return FirebaseApp::initializeApp(o, name);
        }));
        QVERIFY(!databaseBeforeApps);
        QStringList expected = {"<default>"};
        for (const auto &p : secondaryProjects())
            expected << p.projectId;
        QCOMPARE(names, expected);
        QVERIFY(services.database);
        QVERIFY(QFile::exists(databasePath()));
        QCOMPARE(resolveDefaultProject()->projectId, primaryProject().projectId);
    }

    void existingAppsWithSameOptionsAreUsed()
    {
        TempHome home;
        FirebaseApp::initializeApp(primaryProject().options);
        FirebaseApp::initializeApp(secondaryProjects()[2].options, secondaryProjects()[2].projectId);
        auto services = wait(initServices());
        QVERIFY(services.database);
    }

    void duplicateWithOtherOptionsIsIgnored()
    {
        TempHome home;
        // A default app of another project: start-up goes on, and the API client gets defaults.
        auto other = primaryProject().options;
        other.projectId = QStringLiteral("not-in-registry");
        FirebaseApp::initializeApp(other);
        auto services = wait(initServices());
        QVERIFY(services.database);
        QVERIFY(!resolveDefaultProject());
    }

    void otherFailureStopsTheWiring()
    {
        TempHome home;
        QStringList names;
        const QString failing = secondaryProjects()[2].projectId;
        QString report;
        try {
            wait(initServices([&](const FirebaseOptions &o, const std::optional<QString> &name) -> FirebaseApp * {
                names << name.value_or("<default>");
                if (name == failing)
                    throw FirebaseException(QStringLiteral("invalid-api-key"), QStringLiteral("bad key"));
                return FirebaseApp::initializeApp(o, name);
            }));
            QFAIL("expected a failure");
        } catch (...) {
            report = failureReport(std::current_exception());
        }
        QCOMPARE(names.size(), 4);  // default + 3 secondaries; the rest never started
        QVERIFY(!QFile::exists(appDir()));
        QVERIFY(report.startsWith(QStringLiteral("[firebase/invalid-api-key] bad key\n\n")));
        QVERIFY(report.size() > QStringLiteral("[firebase/invalid-api-key] bad key\n\n").size());
    }

    void databaseFailureComesAfterEveryApp()
    {
        TempHome home;
        QFile f(home.file("file"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ScopedEnv h("HOME", home.file("file").toUtf8());
        int apps = 0;
        try {
            wait(initServices([&](const FirebaseOptions &o, const std::optional<QString> &name) {
                ++apps;
                return FirebaseApp::initializeApp(o, name);
            }));
            QFAIL("expected a failure");
        } catch (const DatabaseError &e) {
            QVERIFY(e.message().startsWith("Cannot create the app directory"));
        }
        QCOMPARE(apps, 8);
    }

    void errorScreenShowsTheReport()
    {
        AppStartup startup;
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.setInitialProperties({{QStringLiteral("startup"), QVariant::fromValue<QObject *>(&startup)}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kolvex/App/AppWindow.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        QObject *window = engine.rootObjects().first();
        QCOMPARE(window->property("title").toString(), QStringLiteral("Kolvex IPFS"));
        QCOMPARE(window->property("minimumWidth").toInt(), 780);
        QCOMPARE(window->property("minimumHeight").toInt(), 560);
        const QString report = QStringLiteral("Cannot open database x: file is not a database\n\n#0 frame");
        startup.setErrorReport(report);
        QQuickItem *text = nullptr;
        QVERIFY(waitUntil([&] {
            text = window->findChild<QQuickItem *>(QStringLiteral("errorReportText"));
            return text != nullptr;
        }));
        QCOMPARE(text->property("text").toString(), report);
        QCOMPARE(text->property("color").value<QColor>(), QColor(Qt::red));
        QCOMPARE(text->property("readOnly").toBool(), true);
        QCOMPARE(text->property("selectByMouse").toBool(), true);
        QCOMPARE(text->property("font").value<QFont>().pointSize(), 12);
    }

    void appProcessReportsAFailedStart()
    {
        TempHome home;
        QFile f(home.file("file"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ChildProcess app(binPath("kolvex-ipfs"), {}, {"HOME=" + home.file("file"), "QT_QPA_PLATFORM=offscreen"});
        QVERIFY2(app.waitForOutput("[Startup] failed: Cannot create the app directory", 20000),
                 qPrintable(app.output()));
        // The failed start leaves the window open on the error screen.
        QCOMPARE(app.process().state(), QProcess::Running);
    }

    void secondLaunchHandsOverToTheFirstAndExits()
    {
        TempHome home;
        // A directory where the database file goes: start-up fails to the error screen, so the app
        // runs with its window and its one-instance guard but without services (no daemon, no ports).
        QVERIFY(QDir().mkpath(home.file(".kolvex-ipfs/kolvex_ipfs.db")));
        const QStringList env{"HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen"};
        ChildProcess first(binPath("kolvex-ipfs"), {}, env);
        QVERIFY2(first.waitForOutput("[Startup] failed", 20000), qPrintable(first.output()));

        ChildProcess second(binPath("kolvex-ipfs"), {}, env);
        QVERIFY2(waitUntil([&] { return second.process().state() == QProcess::NotRunning; }, 20000),
                 qPrintable(second.output()));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY2(second.output().contains("[Instance] handed over to the running instance"), qPrintable(second.output()));
        QVERIFY2(!second.output().contains("[Startup]"), qPrintable(second.output()));
        QVERIFY2(first.waitForOutput("[Instance] a second launch raised the window"), qPrintable(first.output()));
        QCOMPARE(first.process().state(), QProcess::Running);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
