// The log handler: what users and the tests that read the app's output see.
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

#include "support/test_support.h"
#include "util/logging.h"

using namespace kolvex;
using kolvex::test::StdoutCapture;

namespace {

using CategoryFn = const QLoggingCategory &(*)();

}  // namespace

Q_DECLARE_METATYPE(CategoryFn)

class TstLogging : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installLogHandler(); }
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void infoIsOneTaggedLineOnStdout_data()
    {
        QTest::addColumn<CategoryFn>("category");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        // A tag that is not the category's last name part, a nested category with a tag of its
        // own (not its parent's), and a plain one.
        QTest::newRow("screen") << CategoryFn(&lcUi) << "kolvex.ui" << "[App] failed: x";
        QTest::newRow("keychain") << CategoryFn(&lcKeychain) << "kolvex.auth.keychain" << "[Keychain] failed: x";
        QTest::newRow("kubo") << CategoryFn(&lcKubo) << "kolvex.kubo" << "[Kubo] failed: x";
    }

    void infoIsOneTaggedLineOnStdout()
    {
        QFETCH(CategoryFn, category);
        QFETCH(QString, name);
        QFETCH(QString, line);
        QCOMPARE(QString::fromLatin1(category().categoryName()), name);
        QVERIFY(category().isInfoEnabled());
        QVERIFY(!category().isDebugEnabled());
        StdoutCapture capture;
        qCInfo(category).noquote() << QStringLiteral("failed: %1").arg(QStringLiteral("x"));
        QCOMPARE(capture.text(), line + u'\n');
    }

    void rulesSwitchCategories()
    {
        {
            StdoutCapture capture;
            qCDebug(lcKubo) << "hidden";
            QLoggingCategory::setFilterRules(QStringLiteral("kolvex.kubo.debug=true"));
            qCDebug(lcKubo) << "shown";
            qCDebug(lcStore) << "still hidden";
            QCOMPARE(capture.text(), QStringLiteral("[Kubo] shown\n"));
        }
        {
            QLoggingCategory::setFilterRules(QStringLiteral("kolvex.*.info=false"));
            StdoutCapture capture;
            qCInfo(lcKubo) << "quiet";
            qCInfo(lcAuth) << "quiet";
            QTest::ignoreMessage(QtWarningMsg, "[Store] still warned");
            qCWarning(lcStore) << "still warned";
            QCOMPARE(capture.text(), QString());
        }
    }

    // Warnings keep going to the handler installed before (stderr in the app, QtTest's here),
    // tagged; other categories reach it untouched.
    void warningsAndForeignMessagesGoToThePreviousHandler()
    {
        StdoutCapture capture;
        QTest::ignoreMessage(QtWarningMsg, "[Instance] Cannot reach the running instance");
        qCWarning(lcInstance).noquote() << QStringLiteral("Cannot reach the running instance");
        QTest::ignoreMessage(QtCriticalMsg, "[Store] disk full");
        qCCritical(lcStore) << "disk full";
        QTest::ignoreMessage(QtInfoMsg, "[Dashboard] untagged");
        qInfo() << "[Dashboard] untagged";
        const QLoggingCategory other("kolvex.other");
        QTest::ignoreMessage(QtInfoMsg, "not ours");
        qCInfo(other) << "not ours";
        QCOMPARE(capture.text(), QString());
    }
};

QTEST_GUILESS_MAIN(TstLogging)
#include "tst_logging.moc"
