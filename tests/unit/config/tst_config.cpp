#include <QRegularExpression>
#include <QTest>

#include "config/app_version.h"
#include "config/project_registry.h"
#include "firebase/firebase_app.h"

using namespace kolvex;

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void registryRowsAndOrder()
    {
        const QStringList expected = {"kolvex-prod-4b6e",   "rumblepup-prod-91c2",  "whimsy-prod",
                                      "cavernpals-prod-d7a3", "glimmers-prod-2f58", "quickdraws-prod",
                                      "rampriders-prod-6e1d", "plushkin-prod-3c07"};
        auto all = allProjects();
        QCOMPARE(all.size(), 8);
        QStringList ids;
        for (const auto &p : all)
            ids << p.projectId;
        QCOMPARE(ids, expected);
        QCOMPARE(all.first().projectId, primaryProject().projectId);
        QCOMPARE(secondaryProjects().size(), 7);

        // The returned list is a copy.
        all.clear();
        QCOMPARE(allProjects().size(), 8);
    }

    void optionsHaveTheirForms()
    {
        const QRegularExpression appId(QStringLiteral("^1:(\\d{11,12}):ios:[0-9a-f]{22}$"));
        QString secondaryBundle;
        for (const auto &p : allProjects()) {
            QCOMPARE(p.options.projectId, p.projectId);
            QCOMPARE(p.options.apiKey.size(), 39);
            const auto m = appId.match(p.options.appId);
            QVERIFY2(m.hasMatch(), qPrintable(p.options.appId));
            QCOMPARE(m.captured(1), p.options.messagingSenderId);
            QVERIFY(p.options.storageBucket.startsWith(p.projectId + u'.'));
            QCOMPARE(p.apiBaseUrl, primaryProject().apiBaseUrl);
            if (p.projectId != primaryProject().projectId) {
                if (secondaryBundle.isEmpty())
                    secondaryBundle = p.options.iosBundleId;
                QCOMPARE(p.options.iosBundleId, secondaryBundle);
            }
        }
        QVERIFY(!secondaryBundle.isEmpty());
        QVERIFY(primaryProject().options.iosBundleId != secondaryBundle);
    }

    void fandomLookups_data()
    {
        QTest::addColumn<QString>("projectId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("color");
        QTest::newRow("testing kolvex") << "kolvex-testing-7c41" << "Kolvex" << 0xFF14A6FFu;
        QTest::newRow("primary") << "kolvex-prod-4b6e" << "Kolvex" << 0xFF14A6FFu;
        QTest::newRow("plushkin prod") << "plushkin-prod-3c07" << "PlushClub" << 0xFFF7941Du;
        QTest::newRow("plushkin testing") << "plushkin-testing-5a80" << "PlushClub" << 0xFFF7941Du;
        QTest::newRow("rumblepup") << "rumblepup-prod-91c2" << "Rumblepup" << 0xFFC10230u;
        QTest::newRow("whimsy") << "whimsy-prod" << "Whimsyfolk" << 0xFF05C3DDu;
        QTest::newRow("cavern") << "cavernpals-prod-d7a3" << "Cavern Pals" << 0xFFF42E86u;
        QTest::newRow("glimmers") << "glimmers-prod-2f58" << "Glimmers" << 0xFF6BE5E7u;
        QTest::newRow("quickdraws") << "quickdraws-prod" << "QuickDraws" << 0xFF41E9D3u;
        QTest::newRow("rampriders") << "rampriders-prod-6e1d" << "Rampriders" << 0xFFD1222Au;
        QTest::newRow("unknown id") << "newfandom-prod-0001" << "newfandom-prod-0001" << 0xFF2B06ADu;
        QTest::newRow("case matters") << "Whimsy-prod" << "Whimsy-prod" << 0xFF2B06ADu;
        QTest::newRow("no prefix match") << "whimsy" << "whimsy" << 0xFF2B06ADu;
    }

    void fandomLookups()
    {
        QFETCH(QString, projectId);
        QFETCH(QString, name);
        QFETCH(quint32, color);
        QCOMPARE(fandomName(projectId), name);
        QCOMPARE(fandomColor(projectId), color);
    }

    void appVersionText()
    {
        QCOMPARE(formatAppVersion("1.0.3", "12"), QStringLiteral("v1.0.3 (build 12)"));
        QVERIFY(appVersion().isEmpty());
        initAppVersion();
        QCOMPARE(appVersion(), QStringLiteral("v%1 (build %2)").arg(KOLVEX_VERSION, KOLVEX_BUILD_NUMBER));
        QVERIFY_THROWS_EXCEPTION(AppError, initAppVersion());
        QCOMPARE(appVersion(), QStringLiteral("v%1 (build %2)").arg(KOLVEX_VERSION, KOLVEX_BUILD_NUMBER));
    }

    void firebaseApps()
    {
        FirebaseApp::resetAllForTesting();
        const auto primary = primaryProject().options;
        const auto other = secondaryProjects().first().options;

        QVERIFY_THROWS_EXCEPTION(FirebaseException, FirebaseApp::app());
        auto *def = FirebaseApp::initializeApp(primary);
        QCOMPARE(def->name(), FirebaseApp::kDefaultName);
        QCOMPARE(FirebaseApp::app(), def);
        // Same options: the existing app is used.
        QCOMPARE(FirebaseApp::initializeApp(primary), def);

        // Other options under a taken name: duplicate-app, and the app stays as it was.
        try {
            FirebaseApp::initializeApp(other);
            QFAIL("expected duplicate-app");
        } catch (const FirebaseException &e) {
            QCOMPARE(e.code(), QStringLiteral("duplicate-app"));
        }
        QCOMPARE(FirebaseApp::app()->options(), primary);

        auto *named = FirebaseApp::initializeApp(other, other.projectId);
        QCOMPARE(named->name(), other.projectId);
        QCOMPARE(FirebaseApp::app(other.projectId)->options().projectId, other.projectId);
        QVERIFY(named != def);
        try {
            FirebaseApp::app(QStringLiteral("missing"));
            QFAIL("expected no-app");
        } catch (const FirebaseException &e) {
            QCOMPARE(e.code(), QStringLiteral("no-app"));
        }
        FirebaseApp::resetAllForTesting();
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
