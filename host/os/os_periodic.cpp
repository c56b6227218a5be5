// The periodic host workers: the retrace and the audio frame.
#include "host/os/os_control.h"

// A worker thread loops on one clock wait, raising the tick as an interrupt per firing, until Stop
// cancels the wait.
void OSHostPeriodicWorker::Start(OSTime period, void (*tick)(OSTime at))
{
    if (running_)
        return;
    period_ = period;
    tick_ = tick;
    // The first multiple strictly after now: period 100 read at 200 gives 300.
    const OSTime first = (OSHostReadClock() / period + 1) * period;
    wait_ = OSHostCreateClockWait(first);
    thread_ = std::thread([this, first] { Main(first); });
    running_ = true;
}

void OSHostPeriodicWorker::Stop()
{
    if (!running_)
        return;
    OSHostCancelClockWait(wait_);
    const bool parked = OSHostBeginParkedWait();
    thread_.join();
    if (parked)
        OSHostEndParkedWait();
    // Main uses the record until its loop ends, so the join must come first.
    OSHostDestroyClockWait(wait_);
    wait_ = nullptr;
    running_ = false;
}

void OSHostPeriodicWorker::Main(OSTime next)
{
    while (OSHostWaitForClock(wait_, next))
    {
        OSHostRunClockInterrupt(wait_, [this, next] { tick_(next); });
        next += period_;
        if (!OSHostIsVirtualClock())
        {
            const OSTime now = OSHostReadClock();
            // With period 100, next 300 and now 520, next becomes 600.
            if (next <= now)
                next = (now / period_ + 1) * period_;
        }
    }
}
