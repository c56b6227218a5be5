// Threads: slots and their spawn settings, events and timed waits on the virtual clock, the named
// hand-shakes, per-thread values and thread-local globals across switches, the server's lock-step.
#include "core/threads.h"

#include "client/cl_scrn.h"
#include "client/client.h"

#include "core/pmem.h"
#include "support/test_support.h"

#include <cstring>

namespace
{
// One poll of a timed wait: 50 microseconds in the console's tick conversion.
constexpr OSTime POLL_TICKS = 50 * (OS_TIMER_CLOCK / 125000) / 8;

class ThreadsTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        PMem_Init(); // the general heap behind the stacks
        Sys_ResetThreadsForTest();
        OSHostSetVirtualClock(true);
    }
    void TearDown() override
    {
        // Every thread a test made gets to start before the host forgets it.
        Sys_Sleep(1);
        OSHostResetForTest();
        Sys_ResetThreadsForTest();
        OSHostSetVirtualClock(false);
        EngineTest::TearDown();
    }
};

// Lets every other ready thread run until it blocks or sleeps.
void LetOthersRun()
{
    Sys_Sleep(1);
}

int SemCount(EVENT_HANDLE* e)
{
    return OSGetSemaphoreCount(&e->sem);
}

// ---- events ----------------------------------------------------------------------------------------

TEST_F(ThreadsTest, EventsHoldOneTokenWhileSetAndNoneWhileClear)
{
    EVENT_HANDLE e = {};
    Sys_CreateEvent(1, 0, &e);
    EXPECT_EQ(e.initialized, 1);
    EXPECT_EQ(SemCount(&e), 0);
    Sys_ResetEvent(&e);
    EXPECT_EQ(SemCount(&e), 0);
    Sys_SetEvent(&e);
    Sys_SetEvent(&e);
    EXPECT_EQ(SemCount(&e), 1);
    Sys_ResetEvent(&e);
    EXPECT_EQ(SemCount(&e), 0);
    EVENT_HANDLE set = {};
    Sys_CreateEvent(0, 1, &set);
    EXPECT_EQ(SemCount(&set), 1);
    EXPECT_EQ(set.value, 1);
}

TEST_F(ThreadsTest, ManualResetStaysSetThroughAnyNumberOfWaits)
{
    EVENT_HANDLE e = {};
    Sys_CreateEvent(1, 1, &e);
    for (int i = 0; i < 5; ++i)
        Sys_WaitForSingleObject(&e);
    EXPECT_EQ(SemCount(&e), 1);
    EXPECT_EQ(Sys_WaitForSingleObjectTimeout(&e, 0), 1);
    EXPECT_EQ(SemCount(&e), 1);
}

EVENT_HANDLE autoEvent;
int autoPassed;

void AutoWaiter(unsigned int)
{
    Sys_WaitForSingleObject(&autoEvent);
    ++autoPassed;
}

TEST_F(ThreadsTest, AutoResetLetsOneWaiterThroughPerSet)
{
    autoPassed = 0;
    Sys_CreateEvent(0, 0, &autoEvent);
    Sys_CreateThread(AutoWaiter, THREAD_CONTEXT_SERVER);
    Sys_CreateThread(AutoWaiter, THREAD_CONTEXT_DATABASE);
    LetOthersRun();
    EXPECT_EQ(autoPassed, 0);
    Sys_SetEvent(&autoEvent);
    LetOthersRun();
    EXPECT_EQ(autoPassed, 1);
    EXPECT_EQ(SemCount(&autoEvent), 0);
    Sys_SetEvent(&autoEvent);
    LetOthersRun();
    EXPECT_EQ(autoPassed, 2);
}

TEST_F(ThreadsTest, TimedWaitsPollEveryFiftyMicroseconds)
{
    EVENT_HANDLE e = {};
    Sys_CreateEvent(1, 0, &e);
    OSTime t0 = OSGetTime();
    EXPECT_EQ(Sys_WaitForSingleObjectTimeout(&e, 0), 0); // one try, one poll
    EXPECT_EQ(OSGetTime() - t0, POLL_TICKS);
    t0 = OSGetTime();
    EXPECT_EQ(Sys_WaitForSingleObjectTimeout(&e, 10), 0);
    EXPECT_EQ(OSGetTime() - t0, 200 * POLL_TICKS);
    Sys_SetEvent(&e);
    t0 = OSGetTime();
    EXPECT_EQ(Sys_WaitForSingleObjectTimeout(&e, 10), 1);
    EXPECT_EQ(OSGetTime(), t0);

    EVENT_HANDLE a = {};
    Sys_CreateEvent(0, 1, &a);
    EXPECT_EQ(Sys_WaitForSingleObjectTimeout(&a, 0), 1);
    EXPECT_EQ(Sys_WaitForSingleObjectTimeout(&a, 0), 0); // the wait consumed the signal
}

EVENT_HANDLE lateEvent;

void LateSetter(unsigned int)
{
    Sys_Sleep(5);
    Sys_SetEvent(&lateEvent);
}

TEST_F(ThreadsTest, TimedWaitSeesASetFromAnotherThread)
{
    Sys_CreateEvent(0, 0, &lateEvent);
    Sys_CreateThread(LateSetter, THREAD_CONTEXT_SERVER);
    OSTime t0 = OSGetTime();
    EXPECT_EQ(Sys_WaitForSingleObjectTimeout(&lateEvent, 100), 1);
    OSTime waited = OSGetTime() - t0;
    EXPECT_GE(waited, OSMillisecondsToTicks(5));
    EXPECT_LE(waited, OSMillisecondsToTicks(5) + POLL_TICKS);
}

// ---- slots -----------------------------------------------------------------------------------------

unsigned int startedSlot[7];
bool startedEngineFlag[7];

void RecordStart(unsigned int slot)
{
    startedSlot[slot] = slot;
    startedEngineFlag[slot] = Sys_GetThreadContext() == (int)slot &&
                              ((uintptr_t)OSGetThreadSpecific(0) & THREAD_SPECIFIC_ENGINE_FLAG) != 0;
}

TEST_F(ThreadsTest, SpawnedSlotsGetTheirStackPriorityAndSlotWord)
{
    memset(startedSlot, 0xFF, sizeof(startedSlot));
    memset(startedEngineFlag, 0, sizeof(startedEngineFlag));
    EXPECT_TRUE(Sys_IsMainThread());
    EXPECT_EQ(Sys_GetThreadContext(), THREAD_CONTEXT_MAIN);
    EXPECT_TRUE(Sys_SpawnRenderThread(RecordStart));
    EXPECT_TRUE(Sys_SpawnServerThread(RecordStart));
    EXPECT_TRUE(Sys_SpawnCinematicsThread(RecordStart));
    EXPECT_TRUE(Sys_SpawnDatabaseThread(RecordStart));
    EXPECT_TRUE(Sys_SpawnAsyncSOThread(RecordStart));
    EXPECT_TRUE(Sys_SpawnTextureStreamThread(RecordStart));
    const int priorities[7] = {0, 16, 16, 20, 16, 12, 12};
    for (int slot = 1; slot < 7; ++slot)
    {
        SCOPED_TRACE(s_threadNames[slot]);
        EXPECT_EQ(threadId[slot], threadHandle[slot]);
        EXPECT_EQ(OSGetThreadPriority(threadId[slot]), priorities[slot]);
        const uint8_t* stack = (const uint8_t*)threadStackPointer[slot];
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack[0], THREAD_STACK_FILL);
        EXPECT_EQ(stack[threadStackSize[slot] - 1], THREAD_STACK_FILL);
    }
    LetOthersRun();
    for (unsigned int slot = 1; slot < 7; ++slot)
    {
        EXPECT_EQ(startedSlot[slot], slot);
        EXPECT_TRUE(startedEngineFlag[slot]) << slot;
    }
    Sys_SetCinematicsThreadHighPriority();
    EXPECT_EQ(OSGetThreadPriority(threadId[THREAD_CONTEXT_CINEMATIC]), 12);
    Sys_SetCinematicsThreadLowPriority();
    EXPECT_EQ(OSGetThreadPriority(threadId[THREAD_CONTEXT_CINEMATIC]), 20);
    Sys_CancelTextureStreamThread();
    EXPECT_EQ(threadId[THREAD_CONTEXT_TEXTURE_STREAM], nullptr);
    EXPECT_EQ(threadStackPointer[THREAD_CONTEXT_TEXTURE_STREAM], nullptr);
}

TEST_F(ThreadsTest, SpawnsCreateTheirEventsInTheirStartStates)
{
    auto idle = [](unsigned int) {};
    Sys_SpawnRenderThread(idle);
    Sys_SpawnServerThread(idle);
    Sys_SpawnDatabaseThread(idle);
    Sys_SpawnCinematicsThread(idle);
    struct
    {
        EVENT_HANDLE* event;
        int manual;
        int set;
    } table[] = {
        {&renderPausedEvent, 0, 0},
        {&renderCompletedEvent, 1, 1},
        {&noThreadOwnershipEvent, 1, 0},
        {&rendererRunningEvent, 1, 1},
        {&backendEvent, 0, 0},
        {&wakeServerEvent, 1, 0},
        {&serverCompletedEvent, 1, 0},
        {&allowServerNetworkEvent, 1, 1},
        {&serverNetworkCompletedEvent, 1, 1},
        {&wakeDatabaseEvent, 0, 0},
        {&databaseCompletedEvent, 1, 1},
        {&databaseCompletedEvent2, 1, 1},
        {&resumedDatabaseEvent, 1, 1},
        {&g_cinematicsThreadOutstandingRequestEvent, 1, 1},
        {&g_cinematicsHostOutstandingRequestEvent, 1, 0},
    };
    for (auto& row : table)
    {
        EXPECT_EQ(row.event->initialized, 1);
        EXPECT_EQ(row.event->manualReset, row.manual);
        EXPECT_EQ(SemCount(row.event), row.set);
    }
    EXPECT_STREQ(wakeDatabaseEvent.name, "wakeDatabaseEvent");
    EXPECT_STREQ(g_cinematicsHostOutstandingRequestEvent.name, "g_cinematicsHostOutstandingRequestEvent");
}

// ---- per-thread values and thread-local globals ----------------------------------------------------

int serverMark;
void* serverSawValue;

void SetServerValue(unsigned int)
{
    Sys_SetValue(THREAD_VALUE_TRACE, &serverMark);
    Sys_Sleep(1);
    serverSawValue = Sys_GetValue(THREAD_VALUE_TRACE);
}

void* foreignSawValue;
int foreignContext;

void* ForeignThread(void*)
{
    foreignContext = Sys_GetThreadContext();
    foreignSawValue = Sys_GetValue(THREAD_VALUE_TRACE);
    return nullptr;
}

TEST_F(ThreadsTest, PerThreadValuesBelongToTheCallingSlot)
{
    int mainMark = 0;
    Sys_SetValue(THREAD_VALUE_TRACE, &mainMark);
    Sys_CreateThread(SetServerValue, THREAD_CONTEXT_SERVER);
    LetOthersRun();
    EXPECT_EQ(Sys_GetValue(THREAD_VALUE_TRACE), &mainMark);
    LetOthersRun();
    EXPECT_EQ(serverSawValue, &serverMark);

    // A thread the engine did not create uses the main thread's row.
    static OSThread foreign;
    static uint8_t foreignStack[16384];
    OSCreateThread(&foreign, ForeignThread, nullptr, foreignStack + sizeof(foreignStack),
                   sizeof(foreignStack), 16, 0);
    OSResumeThread(&foreign);
    OSJoinThread(&foreign, nullptr);
    EXPECT_EQ(foreignContext, 0);
    EXPECT_EQ(foreignSawValue, &mainMark);
}

// Stand-ins for the two registered globals: a pointer and a record larger than a word.
void* tlPointer;
struct
{
    int a;
    int b;
    int c;
} tlRecord;
void* serverPointerSeen[2];
int serverRecordSeen;

void UseThreadLocals(unsigned int)
{
    serverPointerSeen[0] = tlPointer; // the value copied in at registration
    tlPointer = (void*)0x5555000055550000ull;
    tlRecord.c = 300;
    Sys_Sleep(1);
    serverPointerSeen[1] = tlPointer;
    serverRecordSeen = tlRecord.c;
}

void* foreignSawPointer;

void* ReadPointer(void*)
{
    foreignSawPointer = tlPointer;
    return nullptr;
}

TEST_F(ThreadsTest, ThreadLocalGlobalsKeepAValuePerThreadAcrossSwitches)
{
    tlPointer = (void*)0x1111222233334444ull;
    tlRecord = {1, 2, 3};
    Sys_AddThreadLocalMemory(&tlPointer, sizeof(tlPointer));
    Sys_AddThreadLocalMemory(&tlRecord, sizeof(tlRecord));
    Sys_CreateThread(UseThreadLocals, THREAD_CONTEXT_SERVER);
    LetOthersRun();
    EXPECT_EQ(serverPointerSeen[0], (void*)0x1111222233334444ull);
    EXPECT_EQ(tlPointer, (void*)0x1111222233334444ull); // the whole 8 bytes came back
    EXPECT_EQ(tlRecord.c, 3);
    tlPointer = (void*)0x7777000077770000ull;
    LetOthersRun();
    EXPECT_EQ(serverPointerSeen[1], (void*)0x5555000055550000ull);
    EXPECT_EQ(serverRecordSeen, 300);
    EXPECT_EQ(tlPointer, (void*)0x7777000077770000ull);

    // A thread the engine did not create sees what the last engine thread left.
    static OSThread foreign;
    static uint8_t foreignStack[16384];
    OSCreateThread(&foreign, ReadPointer, nullptr, foreignStack + sizeof(foreignStack), sizeof(foreignStack),
                   16, 0);
    OSResumeThread(&foreign);
    OSJoinThread(&foreign, nullptr);
    EXPECT_EQ(foreignSawPointer, (void*)0x7777000077770000ull);
}

TEST_F(ThreadsTest, TheThreadLocalTableIsBounded)
{
    static int globals[MAX_LOCAL_THREAD_VARS + 1];
    for (int i = 0; i < MAX_LOCAL_THREAD_VARS; ++i)
        Sys_AddThreadLocalMemory(&globals[i], sizeof(int));
    EXPECT_COM_ERROR(ERR_FATAL, "Sys_AddThreadLocalMemory: too many thread-local globals (limit is 16)",
                     Sys_AddThreadLocalMemory(&globals[MAX_LOCAL_THREAD_VARS], sizeof(int)));
}

// ---- hand-shakes -----------------------------------------------------------------------------------

int serverFrames;

// One pass per wake: a frame between the network step's events, then the completion; the next pass
// starts only once the main thread has taken the wake back.
void ServerLoop(unsigned int)
{
    while (serverFrames < 3)
    {
        if (!Sys_WaitStartServer(50))
            continue;
        Sys_WaitAllowServerNetworkLoop();
        Sys_ResetServerNetworkCompletedEvent();
        Sys_SetServerNetworkCompletedEvent();
        ++serverFrames;
        Sys_ServerCompleted();
        while (Sys_WaitForSingleObjectTimeout(&wakeServerEvent, 0))
            Sys_Sleep(1);
    }
}

TEST_F(ThreadsTest, ServerRunsInLockStepWithTheMainThread)
{
    serverFrames = 0;
    ASSERT_TRUE(Sys_SpawnServerThread(ServerLoop));
    for (int frame = 1; frame <= 3; ++frame)
    {
        if (frame == 1)
        {
            EXPECT_EQ(Sys_WaitServer(), 0);
        }
        Sys_WakeServer();
        while (serverFrames < frame)
            Sys_Sleep(1);
        EXPECT_TRUE(Sys_SleepServer());
        EXPECT_FALSE(Sys_SleepServer()); // the wake was taken back
        EXPECT_EQ(Sys_WaitServer(), 1);
        EXPECT_EQ(serverFrames, frame);
        Sys_Sleep(2); // the server sees the wake gone and waits for the next one
        EXPECT_EQ(serverFrames, frame);
    }
    Sys_InitServerEvents();
    EXPECT_EQ(SemCount(&wakeServerEvent), 0);
    EXPECT_EQ(SemCount(&serverCompletedEvent), 0);
    EXPECT_EQ(SemCount(&allowServerNetworkEvent), 1);
    EXPECT_EQ(SemCount(&serverNetworkCompletedEvent), 1);
}

TEST_F(ThreadsTest, ServerStaysHeldWhileTheDatabaseHoldsItOff)
{
    auto idle = [](unsigned int) {};
    Sys_SpawnServerThread(idle);
    Sys_WakeServer();
    g_databaseStopServer = 1;
    EXPECT_EQ(Sys_WaitStartServer(1), 0);
    g_databaseStopServer = 0;
    Sys_ServerCompleted();
    EXPECT_EQ(Sys_WaitStartServer(1), 1);
    EXPECT_EQ(SemCount(&serverCompletedEvent), 0); // a started frame clears the completion
}

int databaseLoads;

void DatabaseLoop(unsigned int)
{
    Sys_WaitStartDatabase();
    Sys_WaitDatabaseThread(); // blocks while suspended
    ++databaseLoads;
    Sys_DatabaseCompleted();
}

TEST_F(ThreadsTest, DatabaseLoadHoldsTheServerUntilTheZoneIsLinked)
{
    databaseLoads = 0;
    Sys_SpawnServerThread([](unsigned int) {});
    Sys_SpawnDatabaseThread(DatabaseLoop);
    Sys_SuspendDatabaseThread(THREAD_OWNER_DATABASE);
    EXPECT_TRUE(Sys_HaveSuspendedDatabaseThread(THREAD_OWNER_DATABASE));
    EXPECT_FALSE(Sys_HaveSuspendedDatabaseThread(THREAD_OWNER_CINEMATICS));
    Sys_WakeDatabase();
    Sys_WakeDatabase2();
    Sys_NotifyDatabase();
    LetOthersRun();
    EXPECT_EQ(databaseLoads, 0); // suspended
    EXPECT_EQ(Sys_IsDatabaseReady(), 0);
    Sys_ResumeDatabaseThread(THREAD_OWNER_DATABASE);
    LetOthersRun();
    EXPECT_EQ(databaseLoads, 1);
    EXPECT_EQ(g_databaseStopServer, 1);
    EXPECT_EQ(Sys_IsDatabaseReady(), 0); // waiting for the server's frame to end
    Sys_ServerCompleted();
    LetOthersRun();
    EXPECT_EQ(Sys_IsDatabaseReady(), 1);
    EXPECT_EQ(Sys_IsDatabaseReady2(), 0);
    Sys_DatabaseCompleted2();
    EXPECT_EQ(g_databaseStopServer, 0);
    EXPECT_EQ(Sys_IsDatabaseReady2(), 1);
    Sys_SyncDatabase();
}

int rendererSteps;

void RenderLoop(unsigned int)
{
    Sys_WaitBackendEvent();
    ++rendererSteps;
    if (Sys_FinishRenderer())
    {
        Sys_RendererSleep();
        Sys_StopRenderer();
        Sys_WaitForMainThread();
        Sys_StartRenderer();
        ++rendererSteps;
    }
}

TEST_F(ThreadsTest, FrontEndSleepHandsOverToTheRenderThreadAndBack)
{
    rendererSteps = 0;
    ASSERT_TRUE(Sys_SpawnRenderThread(RenderLoop));
    smpData = &rendererSteps;
    Sys_FrontEndSleep();
    EXPECT_EQ(rendererSteps, 1);
    EXPECT_EQ(smpData, nullptr);
    EXPECT_EQ(SemCount(&rendererRunningEvent), 0);
    Sys_ReleaseThreadOwnership();
    LetOthersRun();
    EXPECT_EQ(rendererSteps, 2);
    EXPECT_EQ(SemCount(&rendererRunningEvent), 1);
    EXPECT_FALSE(Sys_FinishRenderer());
}

TEST_F(ThreadsTest, CinematicsRequestEventsWaitWithTimeouts)
{
    Sys_SpawnCinematicsThread([](unsigned int) {});
    EXPECT_EQ(Sys_WaitForCinematicsThreadOutstandingRequestEventTimeout(0), 1);
    Sys_ResetCinematicsThreadOutstandingRequestEvent();
    EXPECT_EQ(Sys_WaitForCinematicsThreadOutstandingRequestEventTimeout(1), 0);
    EXPECT_EQ(Sys_WaitForCinematicsHostOutstandingRequestEventTimeout(1), 0);
    Sys_SetCinematicsHostOutstandingRequestEvent();
    EXPECT_EQ(Sys_WaitForCinematicsHostOutstandingRequestEventTimeout(1), 1);
    Sys_ResetCinematicsHostOutstandingRequestEvent();
    Sys_SetCinematicsThreadOutstandingRequestEvent();
    EXPECT_EQ(SemCount(&g_cinematicsThreadOutstandingRequestEvent), 1);
}

int suspendedRuns;

void Spinner(unsigned int)
{
    for (int i = 0; i < 3; ++i)
    {
        ++suspendedRuns;
        Sys_Sleep(1);
    }
}

TEST_F(ThreadsTest, SuspendedSlotsDoNotRunUntilResumed)
{
    suspendedRuns = 0;
    Sys_CreateThread(Spinner, THREAD_CONTEXT_SERVER);
    Sys_SuspendThread(THREAD_CONTEXT_SERVER);
    Sys_SuspendThread(THREAD_CONTEXT_SERVER);   // already suspended: no second count
    Sys_SuspendThread(THREAD_CONTEXT_DATABASE); // empty slot
    LetOthersRun();
    EXPECT_EQ(suspendedRuns, 0);
    Sys_ResumeThread(THREAD_CONTEXT_SERVER);
    Sys_Sleep(10);
    EXPECT_EQ(suspendedRuns, 3);
}
} // namespace

namespace
{
EVENT_HANDLE neverSet;

void BlockForever(unsigned int)
{
    Sys_WaitForSingleObject(&neverSet);
}

TEST_F(ThreadsTest, CancellingOtherThreadsRemovesTheHookAndEndsEverySlot)
{
    Sys_CreateEvent(1, 0, &neverSet);
    Sys_CreateThread(BlockForever, THREAD_CONTEXT_SERVER);
    Sys_CreateThread(BlockForever, THREAD_CONTEXT_DATABASE);
    LetOthersRun();
    Sys_CancelOtherThreads();
    EXPECT_EQ(OSSetSwitchThreadCallback(nullptr), nullptr); // the hook was already removed
    EXPECT_TRUE(OSIsThreadTerminated(threadId[THREAD_CONTEXT_SERVER]));
    EXPECT_TRUE(OSIsThreadTerminated(threadId[THREAD_CONTEXT_DATABASE]));
    EXPECT_EQ(OSCheckActiveThreads(), 1);
}
} // namespace

// ---- the server's lock-step ------------------------------------------------------------------------

namespace
{
bool s_busyAfterItsYield = false;
bool s_stepDone = false;

// A step of the server's: it yields between two phases, then sleeps in the middle of one.
void BusyStep(unsigned int)
{
    {
        SysServerBusy busy;
        Sys_YieldThread();
        s_busyAfterItsYield = Sys_ServerBusy();
        Sys_Sleep(5);
    }
    s_stepDone = true;
}
// What each test's start gives back of the threads the host's reset parked where they stood.
class TestStartTest : public EngineTest
{
};

TEST_F(TestStartTest, DropsTheScreenClaimOfARenderThreadParkedInsideAFrame)
{
    // A render thread parked while its frame waited for the flip never gives the claim back; kept, it
    // would hold every later render thread of the program waiting for the screen.
    updateScreenCalled = 1;
    EngineTest::SetUp();
    EXPECT_EQ(updateScreenCalled.load(), 0);
}

TEST_F(TestStartTest, LeavesTheScreenUninitialisedForTheNextTest)
{
    // A test that started the client leaves the screen initialised; the next test's console keys would
    // run frames on the renderer's settings, which that test's variables never registered.
    scr_initialized = 1;
    EngineTest::SetUp();
    EXPECT_EQ(scr_initialized, 0);
}
} // namespace

TEST_F(ThreadsTest, TheServerIsBusyInsideItsStepButNotAtItsYieldsOrAfterIt)
{
    s_busyAfterItsYield = s_stepDone = false;
    {
        SysServerBusy outer; // the main thread's own guard is released by nothing but its end
        EXPECT_TRUE(Sys_ServerBusy());
        Sys_YieldThread();
        EXPECT_TRUE(Sys_ServerBusy());
    }
    EXPECT_FALSE(Sys_ServerBusy());
    Sys_AssertLockStep();

    ASSERT_TRUE(Sys_SpawnServerThread(BusyStep));
    Sys_Sleep(2);
    // The server sleeps in the middle of its step: what it writes is not whole, and a reader would
    // assert.
    EXPECT_FALSE(s_stepDone);
    EXPECT_TRUE(s_busyAfterItsYield) << "its yield gave the count back when it resumed";
    EXPECT_TRUE(Sys_ServerBusy());
    Sys_Sleep(10);
    EXPECT_TRUE(s_stepDone);
    EXPECT_FALSE(Sys_ServerBusy());
    Sys_AssertLockStep();
}
