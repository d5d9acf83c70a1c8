/*
 * Checks the project registry, the name and colour looked up by project id, the app's version text
 * and the store of named FirebaseApp objects. The registry and lookup tests only read and can run
 * in any order. The other two work on process-wide state: the version can be set once and stays
 * set, whereas the Firebase apps are cleared before and after their test.
 */
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "config/app_version.h"
#include "config/project_registry.h"
#include "firebase/firebase_app.h"

using namespace kolvex;

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    // The registry's shape; which projects it holds is the deployment file's business.
    void registryShape()
    {
        auto all = allProjects();
        QVERIFY(all.size() >= 2);
        QCOMPARE(all.first().projectId, primaryProject().projectId);
        const auto secondary = secondaryProjects();
        QCOMPARE(secondary.size(), all.size() - 1);
        QSet<QString> ids;
        for (int i = 0; i < all.size(); ++i) {
            ids.insert(all[i].projectId);
            // Index 0 is the primary project, compared above, so the lists are offset by one:
            // secondary[0] pairs with all[1], secondary[1] with all[2].
            if (i > 0)
                QCOMPARE(secondary[i - 1].projectId, all[i].projectId);  // in the same order
        }
        QCOMPARE(ids.size(), all.size());  // no project twice

        // The returned list is a copy.
        const auto size = all.size();
        all.clear();
        QCOMPARE(allProjects().size(), size);
    }

    void optionsHaveTheirForms()
    {
        // The captured digit group is the sender id and must equal messagingSenderId below.
        const QRegularExpression appId(QStringLiteral("^1:(\\d{11,12}):ios:[0-9a-f]{22}$"));
        // Taken from the first secondary project and compared with the later ones; still empty
        // after the loop, it would mean that no secondary project was seen.
        QString secondaryBundle;
        for (const auto &p : allProjects()) {
            QCOMPARE(p.options.projectId, p.projectId);
            QCOMPARE(p.options.apiKey.size(), 39);
            const auto m = appId.match(p.options.appId);
            QVERIFY2(m.hasMatch(), qPrintable(p.options.appId));
            QCOMPARE(m.captured(1), p.options.messagingSenderId);
            // The dot belongs to the check: without it a bucket of a project whose id merely
            // begins with this id, such as "abc12." for "abc1", would pass.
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
        // A testing project is the same fandom as its production one; an id the app does not know
        // is its own name, in the fallback colour, compared whole and case-sensitively.
        QTest::newRow("testing kolvex") << "kolvex-testing-7c41" << "Kolvex" << 0xFF14A6FFu;
        QTest::newRow("primary") << "kolvex-prod-4b6e" << "Kolvex" << 0xFF14A6FFu;
        QTest::newRow("plushkin prod") << "plushkin-prod-3c07" << "PlushClub" << 0xFFF7941Du;
        QTest::newRow("plushkin testing") << "plushkin-testing-5a80" << "PlushClub" << 0xFFF7941Du;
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
        // Holds only before the first initAppVersion call in the process, so a further test that
        // sets the version must not run ahead of this one.
        QVERIFY(appVersion().isEmpty());
        initAppVersion();
        QCOMPARE(appVersion(), QStringLiteral("v%1 (build %2)").arg(KOLVEX_VERSION, KOLVEX_BUILD_NUMBER));
        // A second call throws and leaves the text from the first in place.
        QVERIFY_THROWS_EXCEPTION(AppError, initAppVersion());
        QCOMPARE(appVersion(), QStringLiteral("v%1 (build %2)").arg(KOLVEX_VERSION, KOLVEX_BUILD_NUMBER));
    }

    void firebaseApps()
    {
        FirebaseApp::resetAllForTesting();
        const auto primary = primaryProject().options;
        const auto other = secondaryProjects().first().options;

        // Nothing is registered after the reset, so asking for the default app throws instead of
        // returning null.
        QVERIFY_THROWS_EXCEPTION(FirebaseException, FirebaseApp::app());
        auto *def = FirebaseApp::initializeApp(primary);
        QCOMPARE(def->name(), FirebaseApp::kDefaultName);
        QCOMPARE(FirebaseApp::app(), def);
        // Same options: the existing app is used.
        QCOMPARE(FirebaseApp::initializeApp(primary), def);

        // Other options under a taken name: duplicate-app, and the app stays as it was.
        try {
            FirebaseApp::initializeApp(other);
            // QFAIL leaves the test function instead of falling into the catch, so reaching it
            // means no exception came.
            QFAIL("expected duplicate-app");
        } catch (const FirebaseException &e) {
            QCOMPARE(e.code(), QStringLiteral("duplicate-app"));
        }
        QCOMPARE(FirebaseApp::app()->options(), primary);

        // The same options that were refused under the default name are accepted under a free one,
        // so the clash is about the name.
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
