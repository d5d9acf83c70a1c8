#include <QSignalSpy>
#include <QtTest>

#include "dashboard/operation_gate.h"

using namespace kolvex;
using Operation = OperationGate::Operation;

// One long operation at a time; the archive actions also wait for rows a selective pin holds.
class TestOperationGate : public QObject {
    Q_OBJECT

private slots:
    void turns_data()
    {
        QTest::addColumn<Operation>("holding");
        QTest::addColumn<bool>("rowsInFlight");
        QTest::addColumn<Operation>("asked");
        QTest::addColumn<bool>("begins");
        QTest::newRow("idle: Pin All") << Operation::None << false << Operation::PinAll << true;
        QTest::newRow("idle: verify") << Operation::None << false << Operation::Verify << true;
        QTest::newRow("Pin All: verify") << Operation::PinAll << false << Operation::Verify << false;
        QTest::newRow("Pin All: Pin All again") << Operation::PinAll << false << Operation::PinAll << false;
        QTest::newRow("export: Pin All") << Operation::Export << false << Operation::PinAll << false;
        QTest::newRow("free space: verify") << Operation::FreeSpace << false << Operation::Verify << false;
        QTest::newRow("rows in flight: Pin All") << Operation::None << true << Operation::PinAll << true;
        QTest::newRow("rows in flight: export") << Operation::None << true << Operation::Export << false;
        QTest::newRow("rows in flight: free space") << Operation::None << true << Operation::FreeSpace << false;
        QTest::newRow("none is no operation") << Operation::None << false << Operation::None << false;
    }

    void turns()
    {
        QFETCH(Operation, holding);
        QFETCH(bool, rowsInFlight);
        QFETCH(Operation, asked);
        QFETCH(bool, begins);
        OperationGate gate;
        if (holding != Operation::None)
            QVERIFY(gate.begin(holding));
        gate.setProgress(3, 7);
        gate.setRowsInFlight(rowsInFlight);
        QSignalSpy changed(&gate, &OperationGate::changed);

        QCOMPARE(gate.mayBegin(asked), begins);
        QCOMPARE(gate.begin(asked), begins);
        QCOMPARE(gate.current(), begins ? asked : holding);
        QCOMPARE(changed.count(), begins ? 1 : 0);
        // A refused turn leaves the holder's progress alone; a new one starts from nothing.
        QCOMPARE(gate.done(), begins || holding == Operation::None ? 0 : 3);
        QCOMPARE(gate.total(), begins || holding == Operation::None ? 0 : 7);
    }

    // Only the holder gives the turn back; progress without a holder is nobody's.
    void onlyTheHolderEnds()
    {
        OperationGate gate;
        QSignalSpy progress(&gate, &OperationGate::progressChanged);
        gate.setProgress(1, 2);
        QCOMPARE(progress.count(), 0);
        QVERIFY(gate.begin(Operation::Verify));
        gate.setProgress(1, 2);
        QCOMPARE(progress.count(), 1);
        gate.end(Operation::PinAll);
        QCOMPARE(gate.current(), Operation::Verify);
        QCOMPARE(gate.done(), 1);
        gate.end(Operation::Verify);
        QCOMPARE(gate.current(), Operation::None);
        QCOMPARE(gate.done(), 0);
        QCOMPARE(gate.total(), 0);
        QVERIFY(gate.begin(Operation::PinAll));
    }
};

QTEST_GUILESS_MAIN(TestOperationGate)

#include "tst_operation_gate.moc"
