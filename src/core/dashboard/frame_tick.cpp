#include "dashboard/frame_tick.h"

#include <utility>

namespace kolvex {

FrameTick::FrameTick(std::function<void()> onTick, QObject *parent)
    : QAbstractAnimation(parent), m_onTick(std::move(onTick))
{
}

void FrameTick::start()
{
    if (running())
        return;
    // Starting sets the time to 0 at once, outside any tick: not a tick.
    m_starting = true;
    QAbstractAnimation::start();
    m_starting = false;
}

void FrameTick::updateCurrentTime(int)
{
    if (!m_starting && running() && m_onTick)
        m_onTick();
}

}  // namespace kolvex
