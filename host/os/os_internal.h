// Shared state of the host OS between its files: the scheduler lock and the clock.
#pragma once

#include "host/os/os.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace os_internal
{
// Guards every field of the scheduler, the threads' host records and the virtual clock.
std::mutex& SchedMutex();

// The time base under the scheduler lock.
OSTime NowLocked();
bool VirtualClockLocked();

// The earliest wake time among sleepers has come under the virtual clock: advance it.
void SetVirtualNowLocked(OSTime t);

// Real clock reading converted to ticks since the host clock's origin.
OSTime RealNow();
// The steady-clock point at which the real clock will read `ticks`.
std::chrono::steady_clock::time_point RealTimePointFor(OSTime ticks);

// Sleepers re-read the clock mode.
void WakeAllForClockChangeLocked();

void ResetArenasForTest();

// True when [addr, addr + nBytes) lies inside one of the memory banks' private anonymous mappings.
bool InMemoryBank(const void* addr, size_t nBytes);
} // namespace os_internal
