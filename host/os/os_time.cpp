// The time base: 60,750 ticks a millisecond, from the host's monotonic clock or from a virtual clock
// that only sleeps advance.
#include "host/os/os_control.h"
#include "host/os/os_internal.h"

namespace
{
struct Clock
{
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    OSTime realOffset = 0; // keeps the real reading from going back after the virtual clock ran ahead
    bool virtualOn = false;
    OSTime virtualNow = 0;
};

Clock& C()
{
    static Clock* c = new Clock;
    return *c;
}

OSTime RealRaw()
{
    auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - C().origin)
            .count();
    // 60,750 ticks per 1,000,000 ns = 243 / 4,000.
    return static_cast<OSTime>(ns) * 243 / 4000;
}
} // namespace

OSTime os_internal::RealNow()
{
    return RealRaw() + C().realOffset;
}

std::chrono::steady_clock::time_point os_internal::RealTimePointFor(OSTime ticks)
{
    OSTime raw = ticks - C().realOffset;
    if (raw < 0)
        raw = 0;
    // Round up, so a waiter never wakes a tick early.
    int64_t ns = (raw * 4000 + 242) / 243;
    return C().origin + std::chrono::nanoseconds(ns);
}

OSTime os_internal::NowLocked()
{
    return C().virtualOn ? C().virtualNow : RealNow();
}

bool os_internal::VirtualClockLocked()
{
    return C().virtualOn;
}

void os_internal::SetVirtualNowLocked(OSTime t)
{
    C().virtualNow = t;
}

OSTime OSGetTime()
{
    OSHostPollInterrupts();
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return os_internal::NowLocked();
}

OSTick OSGetTick()
{
    return static_cast<OSTick>(OSGetTime());
}

void OSHostSetVirtualClock(bool on)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    Clock& c = C();
    if (on == c.virtualOn)
        return;
    if (on)
    {
        c.virtualNow = os_internal::RealNow();
    }
    else
    {
        OSTime real = RealRaw();
        if (c.virtualNow > real + c.realOffset)
            c.realOffset = c.virtualNow - real;
    }
    c.virtualOn = on;
    os_internal::WakeAllForClockChangeLocked();
}

bool OSHostIsVirtualClock()
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    return C().virtualOn;
}

void OSHostAdvanceClock(OSTime ticks)
{
    std::unique_lock<std::mutex> lk(os_internal::SchedMutex());
    if (C().virtualOn && ticks > 0)
        C().virtualNow += ticks;
}
