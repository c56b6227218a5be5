// The host processor model: one thread at a time, switches only at switch points, the switch hook, the
// priority hand-over and the virtual clock.
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "support/heap_count.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class OsThreadTest : public ::testing::Test
{
  protected:
    void SetUp() override { OSHostResetForTest(); }
    void TearDown() override { OSHostResetForTest(); }
};

std::atomic<int> g_inside;
std::atomic<int> g_overlaps;
std::atomic<int> g_iterations;

void* CountingThread(void*)
{
    for (int i = 0; i < 200; ++i)
    {
        if (g_inside.fetch_add(1) != 0)
            ++g_overlaps;
        for (int spin = 0; spin < 2000; ++spin)
            asm volatile("" ::: "memory"); // work the compiler cannot drop
        ++g_iterations;
        g_inside.fetch_sub(1);
        if (i % 3 == 0)
            OSSleepTicks(OSMicrosecondsToTicks(10));
        else
            OSYieldThread();
    }
    return nullptr;
}

TEST_F(OsThreadTest, TwoThreadsNeverRunAtOnce)
{
    g_inside = 0;
    g_overlaps = 0;
    g_iterations = 0;
    OSThread threads[4] = {};
    for (OSThread& t : threads)
    {
        ASSERT_TRUE(OSCreateThread(&t, CountingThread, nullptr, nullptr, 0, 16, 0));
        OSResumeThread(&t);
    }
    for (OSThread& t : threads)
        ASSERT_TRUE(OSJoinThread(&t, nullptr));
    EXPECT_EQ(g_overlaps.load(), 0);
    EXPECT_EQ(g_iterations.load(), 800);
}

std::vector<std::pair<OSThread*, OSThread*>> g_switches;
void RecordSwitch(OSThread* from, OSThread* to)
{
    g_switches.emplace_back(from, to);
}

OSSemaphore g_ping;
OSSemaphore g_pong;

void* PongThread(void*)
{
    for (int i = 0; i < 3; ++i)
    {
        OSWaitSemaphore(&g_ping);
        OSSignalSemaphore(&g_pong);
    }
    return nullptr;
}

TEST_F(OsThreadTest, SwitchHookSeesEverySwitchInOrder)
{
    OSThread* self = OSGetCurrentThread();
    OSInitSemaphore(&g_ping, 0);
    OSInitSemaphore(&g_pong, 0);
    OSThread pong = {};
    ASSERT_TRUE(OSCreateThread(&pong, PongThread, nullptr, nullptr, 0, 16, 0));
    g_switches.clear();
    OSSetSwitchThreadCallback(RecordSwitch);
    OSResumeThread(&pong); // same priority: no switch yet
    for (int i = 0; i < 3; ++i)
    {
        OSSignalSemaphore(&g_ping); // pong becomes ready but has no higher priority
        OSWaitSemaphore(&g_pong);   // main waits: pong runs, signals, then waits on ping again
    }
    OSJoinThread(&pong, nullptr);
    OSSetSwitchThreadCallback(nullptr);

    std::vector<std::pair<OSThread*, OSThread*>> expected;
    for (int i = 0; i < 3; ++i)
    {
        expected.emplace_back(self, &pong);
        expected.emplace_back(&pong, self);
    }
    EXPECT_EQ(g_switches, expected);
}

OSSemaphore g_wake;
std::atomic<int> g_highRan;

void* HighPriorityThread(void*)
{
    OSWaitSemaphore(&g_wake);
    g_highRan = 1;
    return nullptr;
}

TEST_F(OsThreadTest, WokenHigherPriorityThreadRunsBeforeSignallerContinues)
{
    OSInitSemaphore(&g_wake, 0);
    g_highRan = 0;
    OSThread high = {};
    ASSERT_TRUE(OSCreateThread(&high, HighPriorityThread, nullptr, nullptr, 0, 10, 0));
    OSResumeThread(&high); // runs at once and blocks on the semaphore
    EXPECT_EQ(g_highRan.load(), 0);
    OSSignalSemaphore(&g_wake);
    EXPECT_EQ(g_highRan.load(), 1);
    OSJoinThread(&high, nullptr);
}

TEST_F(OsThreadTest, VirtualSleepReturnsWithClockAdvancedExactly)
{
    OSHostSetVirtualClock(true);
    OSTime before = OSGetTime();
    OSSleepTicks(OSMillisecondsToTicks(5000));
    EXPECT_EQ(OSGetTime() - before, 5000 * OS_TICKS_PER_MSEC);
}

void* SleepThenReturn(void* arg)
{
    OSSleepTicks(OSMillisecondsToTicks(static_cast<int>(reinterpret_cast<intptr_t>(arg))));
    return arg;
}

TEST_F(OsThreadTest, VirtualClockWakesSleepersInOrderOfTheirTimes)
{
    OSHostSetVirtualClock(true);
    OSTime start = OSGetTime();
    OSThread a = {}, b = {};
    OSCreateThread(&a, SleepThenReturn, reinterpret_cast<void*>(intptr_t{30}), nullptr, 0, 16, 0);
    OSCreateThread(&b, SleepThenReturn, reinterpret_cast<void*>(intptr_t{10}), nullptr, 0, 16, 0);
    OSResumeThread(&a);
    OSResumeThread(&b);
    void* result = nullptr;
    OSJoinThread(&b, &result);
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 10);
    EXPECT_EQ(OSGetTime() - start, 10 * OS_TICKS_PER_MSEC);
    OSJoinThread(&a, &result);
    EXPECT_EQ(OSGetTime() - start, 30 * OS_TICKS_PER_MSEC);
}

std::atomic<bool> g_sleeperWoke;

void* SleepThenSayWoken(void*)
{
    OSSleepTicks(OSMillisecondsToTicks(1));
    g_sleeperWoke = true;
    return nullptr;
}

// A thread that waits for a sleeper by spinning on yields (the render thread's remote update while the
// main thread sleeps between looks) must not hold the virtual clock still for good; a short run of
// yields between phases of work costs no time.
TEST_F(OsThreadTest, ASpinOnYieldsLetsTheVirtualClockWakeASleeper)
{
    OSHostSetVirtualClock(true);
    g_sleeperWoke = false;
    OSThread sleeper = {};
    ASSERT_TRUE(OSCreateThread(&sleeper, SleepThenSayWoken, nullptr, nullptr, 0, 16, 0));
    OSResumeThread(&sleeper);
    OSYieldThread(); // the sleeper starts its sleep
    const OSTime start = OSGetTime();
    for (int i = 0; i < 100; ++i)
        OSYieldThread();
    EXPECT_EQ(OSGetTime(), start);
    EXPECT_FALSE(g_sleeperWoke.load());
    for (int i = 0; i < 100000 && !g_sleeperWoke.load(); ++i)
        OSYieldThread();
    EXPECT_TRUE(g_sleeperWoke.load());
    OSJoinThread(&sleeper, nullptr);
}

TEST_F(OsThreadTest, InterruptFromHostWorkerWakesWaiterWithoutClockJump)
{
    OSHostSetVirtualClock(true);
    OSSemaphore done;
    OSInitSemaphore(&done, 0);
    OSTime before = OSGetTime();
    OSHostBeginExternalWork();
    std::thread worker(
        [&]
        {
            OSHostRunInterrupt(
                [&]
                {
                    EXPECT_TRUE(OSHostInInterrupt());
                    OSSignalSemaphore(&done);
                });
            OSHostEndExternalWork();
        });
    OSWaitSemaphore(&done);
    worker.join();
    EXPECT_EQ(OSGetTime(), before);
}

// A completion whose host work ends at a real time no run repeats (a disc read, a slice of the pipe's
// reading) comes under the virtual clock at the point where the module's threads fall idle, not at
// whichever switch point the running thread had reached when the host work ended.
TEST_F(OsThreadTest, AnIdleInterruptWaitsForTheThreadsToFallIdle)
{
    OSHostSetVirtualClock(true);
    constexpr int SWITCH_POINTS = 500;
    OSSemaphore done;
    OSInitSemaphore(&done, 0);
    std::atomic<bool> raise{false};
    int passed = 0;
    int passedWhenRun = -1;
    OSHostBeginExternalWork();
    std::thread worker(
        [&]
        {
            while (!raise.load())
                std::this_thread::yield();
            OSHostRunInterruptWhenIdle(
                [&]
                {
                    passedWhenRun = passed;
                    OSSignalSemaphore(&done);
                });
            OSHostEndExternalWork();
        });
    for (; passed < SWITCH_POINTS; ++passed)
    {
        if (passed == 10)
        {
            raise = true;
            // The worker raises its interrupt while this thread is still at its switch points.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        OSYieldThread();
    }
    OSWaitSemaphore(&done);
    worker.join();
    EXPECT_EQ(passedWhenRun, SWITCH_POINTS);
}

// The pipe's reading and a disc's completion both wait for the processor to fall idle, and which of their
// host threads raises its interrupt first is the host's timing. The leading work's interrupt goes first
// however late it comes, so the thread the completion wakes always finds that work done.
TEST_F(OsThreadTest, AnIdleProcessorGoesToTheLeadingWorkBeforeACompletionRaisedEarlier)
{
    OSHostSetVirtualClock(true);
    OSSemaphore done, leadingDone;
    OSInitSemaphore(&done, 0);
    OSInitSemaphore(&leadingDone, 0);
    std::atomic<bool> leadingRan{false};
    std::atomic<bool> completed{false};
    bool leadingRanFirst = false;
    OSHostBeginLeadingWork();
    OSHostBeginExternalWork();
    std::thread device(
        [&]
        {
            OSHostRunInterruptWhenIdle(
                [&]
                {
                    leadingRanFirst = leadingRan.load();
                    completed = true;
                    OSSignalSemaphore(&done);
                });
            OSHostEndExternalWork();
        });
    std::thread leading(
        [&]
        {
            // Held back until the completion waits for the processor (or has run): it is raised second.
            while (OSHostPendingInterrupts() == 0 && !completed.load())
                std::this_thread::yield();
            OSHostRunLeadingInterruptWhenIdle(
                [&]
                {
                    leadingRan = true;
                    OSSignalSemaphore(&leadingDone);
                });
            OSHostEndLeadingWork();
        });
    const OSTime before = OSGetTime();
    OSWaitSemaphore(&done);
    OSWaitSemaphore(&leadingDone);
    device.join();
    leading.join();
    EXPECT_TRUE(leadingRanFirst);
    EXPECT_EQ(OSGetTime(), before);
}

// Firings of the virtual clock that fall at one time raise their interrupts in the order their workers
// were started, before the sleeper due then, whichever worker's host thread wakes first.
std::vector<char> g_ticks;
TEST_F(OsThreadTest, FiringsAtOneTimeOfTheVirtualClockRunInTheOrderTheirWorkersStarted)
{
    OSHostSetVirtualClock(true);
    g_ticks.clear();
    OSHostPeriodicWorker first, second;
    first.Start(OSMillisecondsToTicks(5), [](OSTime) { g_ticks.push_back('a'); });
    second.Start(OSMillisecondsToTicks(5), [](OSTime) { g_ticks.push_back('b'); });
    constexpr int FIRINGS = 300;
    for (int i = 0; i < FIRINGS; ++i)
    {
        OSSleepTicks(OSMillisecondsToTicks(5));
        g_ticks.push_back('.');
    }
    first.Stop();
    second.Stop();
    std::string expected;
    for (int i = 0; i < FIRINGS; ++i)
        expected += "ab.";
    EXPECT_EQ(std::string(g_ticks.begin(), g_ticks.begin() + std::min(g_ticks.size(), expected.size())),
              expected);
}

// However many completions wait at once, waiting takes no memory: when a run's first burst comes may
// not change what the run keeps on the heap.
TEST_F(OsThreadTest, ABurstOfInterruptsFromManyWorkersMakesNoHeapAllocation)
{
    constexpr int WORKERS = 40;
    std::atomic<bool> go{false};
    std::atomic<int> started{0};
    std::atomic<int> ran{0};
    const std::function<void()> handler = [&] { ran.fetch_add(1); };
    const BOOL level = OSDisableInterrupts();
    std::vector<std::thread> workers;
    for (int i = 0; i < WORKERS; ++i)
    {
        OSHostBeginExternalWork();
        workers.emplace_back(
            [&]
            {
                started.fetch_add(1);
                while (!go.load())
                    std::this_thread::yield();
                OSHostRunInterrupt(handler);
                OSHostEndExternalWork();
            });
    }
    // A thread's own start allocates: the count begins once all of them run.
    while (started.load() < WORKERS)
        std::this_thread::yield();
    HeapCount_Start();
    go.store(true);
    while (OSHostPendingInterrupts() < size_t(WORKERS))
        std::this_thread::yield();
    const int allocations = HeapCount_Stop();
    OSRestoreInterrupts(level);
    while (ran.load() < WORKERS)
        OSHostPollInterrupts();
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(allocations, 0);
}

TEST_F(OsThreadTest, AnInterruptRaisedDuringAParkedWaitRunsOnItsWorkerAtOnce)
{
    BOOL level = OSDisableInterrupts();
    EXPECT_FALSE(OSHostBeginParkedWait()); // with interrupts off nothing may run in its place
    OSRestoreInterrupts(level);

    ASSERT_TRUE(OSHostBeginParkedWait());
    bool ran = false;
    std::thread::id ranOn;
    OSHostBeginExternalWork();
    std::thread worker(
        [&]
        {
            OSHostRunInterrupt(
                [&]
                {
                    EXPECT_TRUE(OSHostInInterrupt());
                    ranOn = std::this_thread::get_id();
                    ran = true;
                });
            OSHostEndExternalWork();
        });
    // The worker returns without this thread polling: the parked thread runs nothing meanwhile.
    worker.join();
    OSHostEndParkedWait();
    EXPECT_TRUE(ran);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

OSMutex g_mutex;
OSCond g_cond;
int g_shared;

void* CondProducer(void*)
{
    OSLockMutex(&g_mutex);
    g_shared = 42;
    OSSignalCond(&g_cond);
    OSUnlockMutex(&g_mutex);
    return nullptr;
}

TEST_F(OsThreadTest, ConditionWaitReleasesAndRetakesTheMutex)
{
    OSInitMutex(&g_mutex);
    OSInitCond(&g_cond);
    g_shared = 0;
    OSThread producer = {};
    OSCreateThread(&producer, CondProducer, nullptr, nullptr, 0, 16, 0);
    OSLockMutex(&g_mutex);
    OSResumeThread(&producer);
    while (g_shared == 0)
        OSWaitCond(&g_cond, &g_mutex);
    EXPECT_EQ(g_mutex.thread, OSGetCurrentThread());
    OSUnlockMutex(&g_mutex);
    OSJoinThread(&producer, nullptr);
    EXPECT_EQ(g_shared, 42);
}

TEST_F(OsThreadTest, SuspendedThreadDoesNotRunUntilResumed)
{
    g_highRan = 0;
    OSInitSemaphore(&g_wake, 1);
    OSThread high = {};
    OSCreateThread(&high, HighPriorityThread, nullptr, nullptr, 0, 10, 0);
    EXPECT_TRUE(OSIsThreadSuspended(&high));
    OSYieldThread();
    EXPECT_EQ(g_highRan.load(), 0);
    EXPECT_EQ(OSResumeThread(&high), 1);
    EXPECT_EQ(g_highRan.load(), 1);
    EXPECT_TRUE(OSJoinThread(&high, nullptr));
    EXPECT_TRUE(OSIsThreadTerminated(&high));
}

TEST_F(OsThreadTest, ThreadSpecificWordsArePerThread)
{
    OSSetThreadSpecific(0, reinterpret_cast<void*>(uintptr_t{0x1000}));
    OSThread other = {};
    OSCreateThread(
        &other, [](void*) -> void* { return OSGetThreadSpecific(0); }, nullptr, nullptr, 0, 16, 0);
    OSResumeThread(&other);
    void* seen = reinterpret_cast<void*>(uintptr_t{1});
    OSJoinThread(&other, &seen);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(OSGetThreadSpecific(0), reinterpret_cast<void*>(uintptr_t{0x1000}));
}

// A handler that throws must not leave the processor marked as taken by an interrupt: the next
// completion, raised here or by a worker and taken at a poll, still runs.
TEST_F(OsThreadTest, AHandlerThatThrowsLeavesTheRunnersReadyForTheNextInterrupt)
{
    struct HandlerFailed
    {
    };
    auto fail = [] { throw HandlerFailed{}; };
    int ran = 0;
    auto count = [&] { ++ran; };

    EXPECT_THROW(OSHostRunInterruptHere(fail), HandlerFailed);
    EXPECT_FALSE(OSHostInInterrupt());
    EXPECT_TRUE(OSHostRunInterruptHere(count));
    EXPECT_EQ(ran, 1);

    OSHostBeginExternalWork();
    std::thread worker(
        [&]
        {
            std::function<void()> failing = fail;
            OSHostRunInterrupt(failing);
            std::function<void()> counting = count;
            OSHostRunInterrupt(counting);
            OSHostEndExternalWork();
        });
    bool thrown = false;
    while (!thrown)
    {
        try
        {
            OSHostPollInterrupts();
        }
        catch (const HandlerFailed&)
        {
            thrown = true;
        }
        std::this_thread::yield();
    }
    EXPECT_FALSE(OSHostInInterrupt());
    while (ran < 2)
    {
        OSHostPollInterrupts();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(OSHostRunInterruptHere(count));
    EXPECT_EQ(ran, 3);
}
} // namespace
