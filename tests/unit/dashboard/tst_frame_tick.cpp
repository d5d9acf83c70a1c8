#include <QElapsedTimer>
#include <QTest>
#include <QVariantAnimation>

#include "dashboard/frame_tick.h"

using namespace kolvex;

// FrameTick calls back in the very ticks that advance the other animations (a QML Timer, a
// spinner), never on a timer of its own between them, and not when it is started or stopped.
class TestFrameTick : public QObject {
    Q_OBJECT

private slots:
    void callsBackInTheAnimationsTicks()
    {
        // An animation started before the tick is advanced before it in each tick: it marks the
        // tick, and the mark is cleared once the event loop turns.
        QVariantAnimation other;
        other.setStartValue(0.0);
        other.setEndValue(1.0);
        other.setDuration(100000);
        bool inTick = false;
        int otherTicks = 0;
        connect(&other, &QVariantAnimation::valueChanged, this, [&] {
            ++otherTicks;
            inTick = true;
            QMetaObject::invokeMethod(this, [&] { inTick = false; }, Qt::QueuedConnection);
        });
        other.start();

        int ticks = 0;
        int outside = 0;
        FrameTick tick([&] {
            ++ticks;
            if (!inTick)
                ++outside;
        });
        inTick = false;
        tick.start();
        QCOMPARE(ticks, 0);  // starting is not a tick
        QVERIFY(tick.running());
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 6, 5000);
        QCOMPARE(outside, 0);
        QVERIFY(ticks <= otherTicks);

        tick.stop();
        QVERIFY(!tick.running());
        const int stoppedAt = ticks;
        const int otherAt = otherTicks;
        QTRY_VERIFY_WITH_TIMEOUT(otherTicks >= otherAt + 3, 5000);
        QCOMPARE(ticks, stoppedAt);
    }

    // Alone it still ticks at the animation timer's pace, a frame's time apart at most a few.
    void ticksAlone()
    {
        QElapsedTimer clock;
        QList<qint64> at;
        FrameTick tick([&] { at.append(clock.elapsed()); });
        clock.start();
        tick.start();
        QTRY_VERIFY_WITH_TIMEOUT(at.size() >= 5, 5000);
        tick.stop();
        // Five ticks take at least four frames of about 16 ms: not a busy loop.
        QVERIFY2(at.at(4) - at.at(0) >= 40, qPrintable(QString::number(at.at(4) - at.at(0))));
    }
};

QTEST_GUILESS_MAIN(TestFrameTick)
#include "tst_frame_tick.moc"
