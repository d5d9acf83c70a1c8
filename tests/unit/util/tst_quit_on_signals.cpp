// A termination signal ends the event loop through the normal quit path (aboutToQuit runs),
// instead of ending the process where it stands.
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

#include "util/quit_on_signals.h"

using namespace kolvex;

class TestQuitOnSignals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { quitOnTerminationSignals(); }

    void signalQuitsTheLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalQuitsTheLoop()
    {
        QFETCH(int, signal);
        QSignalSpy quitting(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        // A loop that nothing else ends: only the signal can.
        QTimer guard;
        guard.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(3);
        });
        guard.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
        QCOMPARE(quitting.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestQuitOnSignals)
#include "tst_quit_on_signals.moc"
