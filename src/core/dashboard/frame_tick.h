#pragma once

#include <QAbstractAnimation>

#include <functional>

namespace kolvex {

// Calls back once on every tick of the application's animation timer while running: the tick
// that also advances the QML animations and timers (the spinners), and that a render loop with
// its own animation driver runs once per frame. Changes made in the call land in the frame the
// tick draws anyway, instead of asking for a frame of their own between two ticks.
class FrameTick : public QAbstractAnimation {
public:
    explicit FrameTick(std::function<void()> onTick, QObject *parent = nullptr);

    int duration() const override { return -1; }  // runs until stopped
    bool running() const { return state() == Running; }
    void start();

protected:
    void updateCurrentTime(int currentTime) override;

private:
    std::function<void()> m_onTick;
    bool m_starting = false;
};

}  // namespace kolvex
