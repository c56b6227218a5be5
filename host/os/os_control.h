// Controls of the host operating system that the console does not have: the clock mode, interrupts
// raised by the host's own worker threads, and how the stops end the process. Tests, the loader and the
// other stand-ins use them; engine code never does.
#pragma once

#include "host/os/os.h"

#include <cstddef>
#include <functional>
#include <thread>

// Exit codes of the stops.
constexpr int OS_EXIT_RETURN_TO_MENU = 0;
constexpr int OS_EXIT_SHUTDOWN = 0;
constexpr int OS_EXIT_FATAL = 1;
constexpr int OS_EXIT_RESTART = 3;

enum OSHostStop
{
    OS_HOST_STOP_FATAL,
    OS_HOST_STOP_RESTART,
    OS_HOST_STOP_RETURN_TO_MENU,
    OS_HOST_STOP_SHUTDOWN,
};

// Called by a stop before the process ends. A handler that throws (a test catching the stop) unwinds
// the calling thread instead; one that returns lets the process end with the stop's exit code.
typedef void (*OSHostStopHandler)(OSHostStop stop, const char* text);
OSHostStopHandler OSHostSetStopHandler(OSHostStopHandler handler);

// Virtual clock: time advances only when every thread sleeps or waits, by exactly the sleep that ends
// first. Switching keeps the current reading, so time never goes backwards.
void OSHostSetVirtualClock(bool on);
bool OSHostIsVirtualClock();
void OSHostAdvanceClock(OSTime ticks); // virtual clock only

// Called with the text of every OSReport, formatted (at most OS_HOST_REPORT_MAX - 1 bytes), after it is
// printed; tests read the reports' lines through it. Null: none. Returns the previous hook.
constexpr int OS_HOST_REPORT_MAX = 1024;
typedef void (*OSHostReportHook)(const char* text);
OSHostReportHook OSHostSetReportHook(OSHostReportHook hook);

// A host worker thread (disc, flash, audio) announces work that will end in an interrupt, so that the
// virtual clock does not jump ahead of it while the engine threads all wait for its result.
void OSHostBeginExternalWork();
void OSHostEndExternalWork();

// Runs fn as an interrupt on the calling host worker thread: it waits for the processor (a switch point,
// an interrupt poll or an idle processor) and runs fn while no engine thread runs. fn may signal
// semaphores and conditions but must not block, and must not throw: a handler's failure is recorded for
// the thread that waits on it. Should one throw all the same, the interrupt state is restored before
// the throw goes on to the caller, so later interrupts still run (this holds for every runner below).
void OSHostRunInterrupt(const std::function<void()>& fn);
// As OSHostRunInterrupt, but under the virtual clock fn waits until no engine thread runs or is ready
// (or the running one is parked): a device whose host work ends at a real time no run can repeat (a disc
// read) then completes at the same point of the engine's work in every run, not at whichever switch
// point the running thread had reached.
void OSHostRunInterruptWhenIdle(const std::function<void()>& fn);

// Ordered work: external work of a device that completes one operation at a time in an order of its own
// (the disc drive, the flash), begun at a point of the module's work (an engine thread's call, or the
// interrupt that completed the operation before) and ended by the interrupt that completes it. Under the
// virtual clock that interrupt waits, as OSHostRunInterruptWhenIdle's does, for an idle processor, and
// takes it only once every ordered work begun before has ended: the completions of the devices come in
// the order their operations were begun, at the same points of the module's work in every run, whichever
// host worker finishes first. A worker raises only the completion of its own oldest operation, so none
// waits for another's. Under the real clock the interrupt runs as OSHostRunInterrupt's.
uint64_t OSHostBeginOrderedWork();
// Runs fn as the interrupt that ends the work.
void OSHostRunOrderedInterruptWhenIdle(uint64_t work, const std::function<void()>& fn);
// Ends the work without an interrupt of this call (its completion ran by OSHostRunInterruptHere).
void OSHostEndOrderedWork(uint64_t work);

// Leading work: external work of a worker that the module's threads wait on at their idle moments, the
// graphics pipe's reading. Whether its worker or another device's raises its interrupt first when the
// processor falls idle is a matter of the host threads' timing; the pipe's progress against the module's
// work may not be. So while leading work is begun, an idle processor goes to the interrupts its worker
// raises with OSHostRunLeadingInterruptWhenIdle and to none of the others waiting for an idle processor,
// even ones raised before: those wait until the leading work ends. Its worker goes on raising interrupts
// until it ends the work.
void OSHostBeginLeadingWork();
void OSHostEndLeadingWork();
void OSHostRunLeadingInterruptWhenIdle(const std::function<void()>& fn);

// Runs fn as an interrupt on the calling engine thread at once, as a poll would run a pending one: for a
// stand-in that carries a command out on the thread that issued it. False, with fn not run, when the
// thread could not take an interrupt now (not the running thread, interrupts off, one already running).
bool OSHostRunInterruptHere(const std::function<void()>& fn);
// Whether OSHostRunInterruptHere would run now on the calling thread.
bool OSHostCanRunInterruptHere();

// The running engine thread parks in a host wait of a stand-in's own (the disc drive's drain): while
// parked it runs no engine code, so an interrupt raised meanwhile runs at once on the raising worker's
// thread instead of waiting for the parked thread to poll. False, with nothing changed, when the
// calling thread could not take an interrupt now. The end returns once an interrupt still running on
// a worker has finished.
bool OSHostBeginParkedWait();
void OSHostEndParkedWait();

// A host worker that raises an interrupt at a time of the OS clock (the video retrace) waits for that time
// here. Under the real clock the wait sleeps until the clock reads `at`. Under the virtual clock `at` is one
// of the clock's timed events: when every engine thread sleeps or waits, the clock stops at the earliest of
// the sleepers' wake times and these events, an event first when they tie, counts the worker's coming
// interrupt as external work and wakes it; ready threads do not run until that work ends. Either way the
// wait returns true with external work begun on the worker's behalf, which the next wait on the same record
// (after the worker has raised its interrupt) or its cancellation ends, so the clock cannot pass the next
// event before the worker has armed it. False, at once, once the record is cancelled. Only host worker
// threads wait here, never engine threads.
struct OSHostClockWait;
// Made already armed for its first time, so that the clock cannot pass it before the worker runs.
OSHostClockWait* OSHostCreateClockWait(OSTime firstAt);
bool OSHostWaitForClock(OSHostClockWait* wait, OSTime at);
// Raises the interrupt of the firing the last wait returned for, on its worker: under the virtual clock the
// interrupts of firings that fall at one time run in the order their records were made, before any ready
// thread; under the real clock as OSHostRunInterrupt.
void OSHostRunClockInterrupt(OSHostClockWait* wait, const std::function<void()>& fn);
// Wakes a waiter with false and makes every later wait return false; ends external work still held.
void OSHostCancelClockWait(OSHostClockWait* wait);
// Frees a cancelled record whose worker no longer waits on it.
void OSHostDestroyClockWait(OSHostClockWait* wait);

// A host worker that raises an interrupt once every `period` ticks of the OS clock, at the multiples of
// the period, as a display's retrace or a DSP's audio frame does: `tick` runs as that interrupt with the
// time it stands for. Under the virtual clock each firing is one of the clock's timed events, so a
// scripted run sees them at the same times in every run; on the real clock the firings a held-up worker
// missed are lost, as a late device's are.
class OSHostPeriodicWorker
{
  public:
    void Start(OSTime period, void (*tick)(OSTime at));
    // Any firing waiting for the processor runs on the worker while the caller is parked.
    void Stop();
    bool Running() const { return running_; }

  private:
    void Main(OSTime next);

    std::thread thread_;
    OSHostClockWait* wait_ = nullptr;
    OSTime period_ = 0;
    void (*tick_)(OSTime) = nullptr;
    bool running_ = false;
};

// The clock's reading for a host worker thread: unlike OSGetTime it lets no interrupt in and never makes
// the caller an engine thread.
OSTime OSHostReadClock();

// Called on an engine thread (never in an interrupt) each time it is about to sleep in OSSleepTicks, before
// it sleeps: the graphics pipe's stand-in moves its modelled GPU on there. Null: none.
void OSHostSetSleepHook(void (*hook)());

// A point at which a running thread lets pending interrupts in (the time base reads are such points, so
// a thread that polls the clock still sees completions).
void OSHostPollInterrupts();

// True while the calling host thread is running an interrupt.
bool OSHostInInterrupt();
// The interrupts raised by host workers that wait for the processor, those waiting for an idle one
// included.
size_t OSHostPendingInterrupts();

// Test teardown: every other thread is cancelled and forgotten, the switch hook removed, and the
// arenas given their first bounds again.
void OSHostResetForTest();

// Arena sizes, settable before the first use (the loader reads them from its options).
void OSHostSetArenaSizes(uint32_t mem1Bytes, uint32_t mem2Bytes);
// The whole mapping of memory bank 0 (MEM1) or 1 (MEM2), mapped on first use, whatever its arena bounds.
void OSHostGetMemoryBank(int index, void** base, uint32_t* size);
// The bytes the process's heap holds now: the address or thread checker's allocator takes every
// allocation where one runs (the C library's counts then read 0); otherwise the counter a program that
// counts its own blocks has set, or the C library's chunk total (whose per-thread caches keep freed
// blocks counted as in use, so that a count to compare wants them off:
// GLIBC_TUNABLES=glibc.malloc.tcache_count=0).
size_t OSHostHeapBytesInUse();
void OSHostSetHeapCounter(size_t (*counter)());
