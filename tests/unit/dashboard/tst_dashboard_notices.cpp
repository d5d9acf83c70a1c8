// The dashboard's toast and its questions to the window, apart from the controller.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

#include "dashboard/confirm_broker.h"
#include "dashboard/pin_run_controller.h"
#include "dashboard/toaster.h"
#include "test_support.h"

using namespace kolvex;
using kolvex::test::waitUntil;

class TestDashboardNotices : public QObject {
    Q_OBJECT

private slots:
    void toasts()
    {
        // The 200 ms display time is what the waits below are measured against.
        Toaster toaster(std::chrono::milliseconds(200));
        toaster.show("first", true, true);
        QVERIFY(toaster.visible());
        QVERIFY(toaster.success());
        QVERIFY(waitUntil([&] { return !toaster.visible(); }, 5000));

        // A sticky toast replacing an auto-dismissed one stays.
        toaster.show("auto", false, true);
        // The timer of "auto" must be cancelled here: left running, it would hide this toast after
        // 200 ms, well within the 500 ms wait.
        toaster.show("sticky", false);
        QTest::qWait(500);
        QVERIFY(toaster.visible());
        QCOMPARE(toaster.message(), QStringLiteral("sticky"));

        // A new auto-dismissed toast restarts the time.
        QElapsedTimer clock;
        toaster.show("one", false, true);
        // By now 120 ms of the first toast have passed; if its timer went on, "two" would vanish
        // about 80 ms after it appeared.
        QTest::qWait(120);
        clock.start();
        toaster.show("two", true, true);
        QVERIFY(waitUntil([&] { return !toaster.visible(); }, 5000));
        // 190 instead of 200 allows for a timer that fires slightly early.
        QVERIFY2(clock.elapsed() >= 190, qPrintable(QString::number(clock.elapsed())));
        // Hidden, it keeps no message or success of the last one.
        QVERIFY(!toaster.success());
        QVERIFY(toaster.message().isEmpty());
    }

    // Answers reach the question with their id, in any order; an unknown or repeated id is
    // ignored; questions still open when the broker goes end as "no".
    void answersByIdAndOnDestruction()
    {
        // Held by pointer so that the test can destroy it while a question is open.
        auto broker = std::make_unique<ConfirmBroker>();
        QSignalSpy asked(broker.get(), &ConfirmBroker::confirmRequested);
        std::optional<bool> first, second, third;
        // Runs up to the co_await at once, which is why three questions are counted right after
        // the calls. Each one writes into out when it resumes, so the optionals must outlive the
        // broker's last answer.
        auto ask = [&](std::optional<bool> &out) -> QCoro::Task<> {
            auto question = broker->confirm(QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("No"),
                                            QStringLiteral("Yes"));
            out = co_await std::move(question);
        };
        ask(first);
        ask(second);
        ask(third);
        QCOMPARE(asked.size(), 3);
        // The signal puts the id ahead of the four texts given to confirm: title, text, no and yes
        // label.
        QCOMPARE(asked[0][1].toString(), QStringLiteral("T"));
        QCOMPARE(asked[0][3].toString(), QStringLiteral("No"));
        QCOMPARE(asked[0][4].toString(), QStringLiteral("Yes"));
        const int id1 = asked[0][0].toInt(), id2 = asked[1][0].toInt();
        QVERIFY(id1 != id2);

        // Second is answered before first, so an answer tied to asking order instead of the id
        // would land in the wrong variable.
        broker->answerConfirm(id2, true);
        broker->answerConfirm(id2, false);  // already answered
        broker->answerConfirm(9999, true);  // never asked
        QVERIFY(waitUntil([&] { return second.has_value(); }));
        QCOMPARE(*second, true);
        broker->answerConfirm(id1, false);
        QVERIFY(waitUntil([&] { return first.has_value(); }));
        QCOMPARE(*first, false);
        QVERIFY(!third);

        // Destroying the broker must resume third with false; otherwise its coroutine would stay
        // suspended for good.
        broker.reset();
        QVERIFY(waitUntil([&] { return third.has_value(); }));
        QCOMPARE(*third, false);
    }

    void pinFailedText_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("toast");
        QTest::newRow("recorded") << "CDN download failed (404)" << 1 << "Pin failed: CDN download failed (404)";
        // An empty or blank failure text becomes a fixed sentence, in the single form as well as
        // in the counted one.
        QTest::newRow("nothing recorded") << "" << 1 << "Pin failed: No error details recorded.";
        QTest::newRow("only spaces") << "  " << 1 << "Pin failed: No error details recorded.";
        QTest::newRow("several") << "Connection refused" << 3 << "3 assets failed to pin. Last error: Connection refused";
        QTest::newRow("several, nothing recorded") << "" << 2 << "2 assets failed to pin. Last error: No error details recorded.";
    }
    void pinFailedText()
    {
        QFETCH(QString, failure);
        QFETCH(int, failures);
        QFETCH(QString, toast);
        QCOMPARE(kolvex::pinFailedText(failure, failures), toast);
    }
};

QTEST_MAIN(TestDashboardNotices)
#include "tst_dashboard_notices.moc"
