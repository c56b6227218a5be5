// Engine threads: the slot table, thread creation, events, the hand-shakes between the main thread and
// the render, server, database and cinematics threads, per-thread values and thread-local globals.
#include "core/threads.h"

#include "core/com_print.h"
#include "core/kx_glue.h"
#include "core/q_shared.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstring>

// Runs the engine's threads out of seven fixed slots, each with an OS thread, an entry function, a
// stack block and a tagged thread-specific word from which a running thread finds its own slot.
// Sys_InitMainThread has to run first, because it fills the handles that thread creation uses and
// installs the switch hook. The spawn functions create a thread's events and then start it. The
// hand-shakes are thin wrappers over those events, and each event is a semaphore kept in step with
// a set or clear value. Server and database also share a stop flag under one critical section.
static_assert(THREAD_CONTEXT_COUNT == 7);

static OSThread threads[THREAD_CONTEXT_COUNT];
static ThreadFunc threadFunc[THREAD_CONTEXT_COUNT];
// threadHandle points at the slot's storage as soon as Sys_InitMainThread has run, while threadId
// stays null until the slot is in use. Tests for a live slot therefore read threadId. For the main
// slot the two differ: its threadId is the thread that called Sys_InitMainThread, not threads[0].
OSThread* threadHandle[THREAD_CONTEXT_COUNT];
OSThread* threadId[THREAD_CONTEXT_COUNT];
void* threadStackPointer[THREAD_CONTEXT_COUNT];
const char* s_threadNames[THREAD_CONTEXT_COUNT] = {"Main",     "Backend", "Server",       "Cinematic",
                                                   "Database", "AsyncSO", "TextureStream"};
// Stack blocks, filled so their untouched depth can be measured. The host runs each engine thread on a
// host stack of its own; the blocks keep the sizes the engine's frames were measured against.
const unsigned int threadStackSize[THREAD_CONTEXT_COUNT] = {0, 65536, 65536, 65536, 32768, 8192, 8192};

// Written under CRITSECT_SERVER_DATABASE by the database hand-shake. While it is 1,
// Sys_WaitStartServer returns 0 even if the server has been woken.
int g_databaseStopServer;
ThreadOwner g_databaseThreadOwner;
void* smpData;

// Indexed by slot first, so a thread reaches only its own row through Sys_GetValue and
// Sys_SetValue and needs no lock.
static void* g_threadValues[THREAD_CONTEXT_COUNT][THREAD_VALUE_COUNT];

// One global that appears thread-local. The running engine thread's value is in the global itself,
// and its copy in values is out of date until Sys_ThreadSwitch saves it on the way out.
struct LocalThreadVar
{
    void* ptr;
    int size;
    uint8_t values[THREAD_CONTEXT_COUNT][LOCAL_THREAD_VAR_MAX_BYTES]; // one copy per engine slot
};

// The first nLocalThreadVars entries are in use.
static LocalThreadVar localThreadVars[MAX_LOCAL_THREAD_VARS];
static int nLocalThreadVars;

EVENT_HANDLE renderPausedEvent;
EVENT_HANDLE renderCompletedEvent;
EVENT_HANDLE noThreadOwnershipEvent;
EVENT_HANDLE rendererRunningEvent;
EVENT_HANDLE backendEvent;
EVENT_HANDLE wakeServerEvent;
EVENT_HANDLE serverCompletedEvent;
EVENT_HANDLE allowServerNetworkEvent;
EVENT_HANDLE serverNetworkCompletedEvent;
EVENT_HANDLE wakeDatabaseEvent;
EVENT_HANDLE databaseCompletedEvent;
EVENT_HANDLE databaseCompletedEvent2;
EVENT_HANDLE resumedDatabaseEvent;
EVENT_HANDLE g_cinematicsThreadOutstandingRequestEvent;
EVENT_HANDLE g_cinematicsHostOutstandingRequestEvent;

// Waits on the render thread run in steps of this length, handling system errors in between.
constexpr int FRONTEND_SLEEP_STEP_MSEC = 250;
// The poll interval of timed waits.
constexpr unsigned int EVENT_POLL_USEC = 50;

// ---- time and scheduling ---------------------------------------------------------------------------

void Sys_Sleep(int msec)
{
    OSSleepTicks(OSMillisecondsToTicks(msec));
}

// The multiplication comes before the division by 8 so that short waits keep their precision, and
// the cast widens it first. With a 60,750,000 Hz timer the factor is 486, and 50 microseconds
// become 50 * 486 / 8 = 3037 ticks.
void Sys_Wait(unsigned int usec)
{
    // The console's microsecond conversion: bus clock / 4 / 125,000 ticks per 8 microseconds.
    OSSleepTicks((OSTime)usec * (OS_TIMER_CLOCK / 125000) / 8);
}

namespace
{
std::atomic<int> s_serverBusy;
} // namespace

// Counts rather than sets a flag, so nested guards keep the server busy until the outermost one is
// gone.
SysServerBusy::SysServerBusy()
{
    ++s_serverBusy;
}

SysServerBusy::~SysServerBusy()
{
    --s_serverBusy;
}

bool Sys_ServerBusy()
{
    return s_serverBusy.load() != 0;
}

// Passes on the server thread at any time, and on other threads only while no guard is counted.
void Sys_AssertLockStep()
{
    assert(Sys_IsServerThread() || !Sys_ServerBusy());
}

void Sys_YieldThread()
{
    // A yield of the server's step is a phase boundary: the other threads may read its records meanwhile.
    int busy = 0;
    if (Sys_IsServerThread())
        busy = s_serverBusy.exchange(0);
    OSYieldThread();
    // Puts back the count taken before the yield, since the guards still alive will each subtract
    // one when they are destroyed. Adding instead of storing keeps any change made during the
    // yield.
    if (busy)
        s_serverBusy += busy;
}

OSThread* Sys_GetCurrentThreadId()
{
    return OSGetCurrentThread();
}

// ---- threads ---------------------------------------------------------------------------------------

static uintptr_t Sys_ThreadSpecificWord(const OSThread* thread)
{
    return thread ? (uintptr_t)thread->specific[0] : 0;
}

// A word of 0x1002 gives slot 2. A thread without a word gives 0, and a number past the last slot
// is also mapped to main, so such threads share the main thread's values.
int Sys_GetThreadContext()
{
    int slot = (int)((uintptr_t)OSGetThreadSpecific(0) & 0xFFF);
    return slot < THREAD_CONTEXT_COUNT ? slot : THREAD_CONTEXT_MAIN;
}

// Must run on the new thread itself, as the word is set for the caller. The word goes in before
// Com_InitThreadData so that slot lookups made from there on find the right row.
static void Sys_InitThread(unsigned int threadContext)
{
    OSSetThreadSpecific(0, (void*)(THREAD_SPECIFIC_ENGINE_FLAG | threadContext));
    // The console loads its paired-single quantisation registers here; the host has none.
    Com_InitThreadData((int)threadContext);
}

static void* Sys_ThreadMain(void* param)
{
    unsigned int threadContext = (unsigned int)(uintptr_t)param;
    Sys_InitThread(threadContext);
    threadFunc[threadContext](threadContext);
    return nullptr;
}

void Sys_InitMainThread()
{
    threadId[THREAD_CONTEXT_MAIN] = OSGetCurrentThread();
    for (int i = 0; i < THREAD_CONTEXT_COUNT; ++i)
        threadHandle[i] = &threads[i];
    OSSetSwitchThreadCallback(Sys_ThreadSwitch);
    // The main slot's number is 0, so only the flag tells its word, 0x1000, from the empty word of
    // a foreign thread.
    OSSetThreadSpecific(0, (void*)(THREAD_SPECIFIC_ENGINE_FLAG | THREAD_CONTEXT_MAIN));
    Com_InitThreadData(THREAD_CONTEXT_MAIN);
}

// Needs threadHandle to be filled and the slot's previous stack to have been released, because the
// stack pointer is overwritten. The slot number travels as the thread's parameter, through which
// Sys_ThreadMain finds the function, so the function is stored before the thread is resumed.
void Sys_CreateThread(ThreadFunc function, unsigned int threadContext)
{
    threadFunc[threadContext] = function;
    unsigned int size = threadStackSize[threadContext];
    uint8_t* stack = (uint8_t*)Sys_HeapAlloc(size);
    memset(stack, THREAD_STACK_FILL, size);
    OSThread* thread = threadHandle[threadContext];
    // The slot is recorded before the thread can first run, so it already finds itself there.
    threadId[threadContext] = thread;
    threadStackPointer[threadContext] = stack;
    // The stack grows downwards, so the OS is given the end of the block as its starting point.
    OSCreateThread(thread, Sys_ThreadMain, (void*)(uintptr_t)threadContext, stack + size, size,
                   THREAD_PRIORITY_DEFAULT, OS_THREAD_ATTR_DETACH);
    OSResumeThread(thread);
}

// The events exist before the thread is created because it may wait on them as soon as it runs.
// The first number is manual reset and the second the initial state: renderPausedEvent and
// backendEvent are used up by one wait, and the other three stay set until they are reset.
bool Sys_SpawnRenderThread(ThreadFunc function)
{
    Sys_CreateEvent(0, 0, &renderPausedEvent);
    Sys_CreateEvent(1, 1, &renderCompletedEvent);
    Sys_CreateEvent(1, 0, &noThreadOwnershipEvent);
    Sys_CreateEvent(1, 1, &rendererRunningEvent);
    Sys_CreateEvent(0, 0, &backendEvent);
    Sys_CreateThread(function, THREAD_CONTEXT_BACKEND);
    return threadId[THREAD_CONTEXT_BACKEND] != nullptr;
}

bool Sys_SpawnServerThread(ThreadFunc function)
{
    Sys_CreateEvent(1, 0, &wakeServerEvent);
    Sys_CreateEvent(1, 0, &serverCompletedEvent);
    Sys_CreateEvent(1, 1, &allowServerNetworkEvent);
    Sys_CreateEvent(1, 1, &serverNetworkCompletedEvent);
    Sys_CreateThread(function, THREAD_CONTEXT_SERVER);
    return threadId[THREAD_CONTEXT_SERVER] != nullptr;
}

bool Sys_SpawnDatabaseThread(ThreadFunc function)
{
    // Sys_CreateEvent leaves the name alone, so it can be set beforehand.
    wakeDatabaseEvent.name = "wakeDatabaseEvent";
    Sys_CreateEvent(0, 0, &wakeDatabaseEvent);
    databaseCompletedEvent.name = "databaseCompletedEvent";
    Sys_CreateEvent(1, 1, &databaseCompletedEvent);
    databaseCompletedEvent2.name = "databaseCompletedEvent2";
    Sys_CreateEvent(1, 1, &databaseCompletedEvent2);
    resumedDatabaseEvent.name = "resumedDatabaseEvent";
    Sys_CreateEvent(1, 1, &resumedDatabaseEvent);
    Sys_CreateThread(function, THREAD_CONTEXT_DATABASE);
    return threadId[THREAD_CONTEXT_DATABASE] != nullptr;
}

bool Sys_SpawnCinematicsThread(ThreadFunc function)
{
    g_cinematicsThreadOutstandingRequestEvent.name = "g_cinematicsThreadOutstandingRequestEvent";
    Sys_CreateEvent(1, 1, &g_cinematicsThreadOutstandingRequestEvent);
    g_cinematicsHostOutstandingRequestEvent.name = "g_cinematicsHostOutstandingRequestEvent";
    Sys_CreateEvent(1, 0, &g_cinematicsHostOutstandingRequestEvent);
    Sys_CreateThread(function, THREAD_CONTEXT_CINEMATIC);
    if (!threadId[THREAD_CONTEXT_CINEMATIC])
        return false;
    // The priority can be set only after creation, so the thread is already runnable at the
    // default of 16 before it drops to 20.
    OSSetThreadPriority(threadId[THREAD_CONTEXT_CINEMATIC], THREAD_PRIORITY_CINEMATIC_LOW);
    return true;
}

static bool Sys_SpawnHighPriorityThread(ThreadFunc function, unsigned int threadContext)
{
    Sys_CreateThread(function, threadContext);
    if (!threadId[threadContext])
        return false;
    OSSetThreadPriority(threadId[threadContext], THREAD_PRIORITY_HIGH);
    return true;
}

bool Sys_SpawnAsyncSOThread(ThreadFunc function)
{
    return Sys_SpawnHighPriorityThread(function, THREAD_CONTEXT_ASYNC_SO);
}

bool Sys_SpawnTextureStreamThread(ThreadFunc function)
{
    return Sys_SpawnHighPriorityThread(function, THREAD_CONTEXT_TEXTURE_STREAM);
}

// Empties the slot so that suspend, resume and cancel skip it. The thread is not stopped here, so
// it must have finished before its stack block is given back.
void Sys_CancelTextureStreamThread()
{
    threadId[THREAD_CONTEXT_TEXTURE_STREAM] = nullptr;
    threadFunc[THREAD_CONTEXT_TEXTURE_STREAM] = nullptr;
    Sys_HeapFree(threadStackPointer[THREAD_CONTEXT_TEXTURE_STREAM]);
    threadStackPointer[THREAD_CONTEXT_TEXTURE_STREAM] = nullptr;
}

void Sys_SetCinematicsThreadHighPriority()
{
    OSSetThreadPriority(threadId[THREAD_CONTEXT_CINEMATIC], THREAD_PRIORITY_HIGH);
}

void Sys_SetCinematicsThreadLowPriority()
{
    OSSetThreadPriority(threadId[THREAD_CONTEXT_CINEMATIC], THREAD_PRIORITY_CINEMATIC_LOW);
}

void Sys_SuspendThread(unsigned int threadContext)
{
    OSThread* thread = threadId[threadContext];
    // The OS counts suspensions. Skipping a thread that is already suspended keeps the count from
    // growing, so one Sys_ResumeThread is enough to undo repeated calls.
    if (thread && !OSIsThreadSuspended(thread) && !OSIsThreadTerminated(thread))
        OSSuspendThread(thread);
}

void Sys_ResumeThread(unsigned int threadContext)
{
    if (threadId[threadContext])
        OSResumeThread(threadId[threadContext]);
}

void Sys_CancelOtherThreads()
{
    // The hook is removed first, so no globals are swapped while threads are being torn down. It
    // stays off until Sys_InitMainThread installs it again.
    OSSetSwitchThreadCallback(nullptr);
    // Starts after the main slot, which must survive. The caller should be the main thread, as any
    // other engine thread would reach its own slot in this loop.
    for (int i = THREAD_CONTEXT_BACKEND; i < THREAD_CONTEXT_COUNT; ++i)
    {
        if (threadId[i])
        {
            OSCancelAlarms(threadId[i]);
            OSCancelThread(threadId[i]);
        }
    }
    OSCheckActiveThreads();
}

void Sys_ResumeOtherThreads()
{
    for (int i = THREAD_CONTEXT_BACKEND; i < THREAD_CONTEXT_COUNT; ++i)
    {
        if (threadId[i])
            OSResumeThread(threadId[i]);
    }
    printf("Sys_ResumeOtherThreads: threads=%d\n", OSCheckActiveThreads());
}

bool Sys_IsMainThread()
{
    return OSGetCurrentThread() == threadId[THREAD_CONTEXT_MAIN];
}

bool Sys_IsRenderThread()
{
    return OSGetCurrentThread() == threadId[THREAD_CONTEXT_BACKEND];
}

bool Sys_IsServerThread()
{
    return OSGetCurrentThread() == threadId[THREAD_CONTEXT_SERVER];
}

bool Sys_IsDatabaseThread()
{
    return OSGetCurrentThread() == threadId[THREAD_CONTEXT_DATABASE];
}

// ---- events ----------------------------------------------------------------------------------------

// Brings the token count in line with value: one while set, none while clear. Re-reads value after
// every semaphore operation, so a set or reset racing with it still ends consistent.
static void Sys_UpdateEventValue(EVENT_HANDLE* event)
{
    for (;;)
    {
        int32_t count = OSGetSemaphoreCount(&event->sem);
        if (event->value == 1)
        {
            if (count == 0)
                OSSignalSemaphore(&event->sem);
            // A reset may have come in after the first test. Reading the value again sends the
            // loop round to take the token back out.
            if (event->value == 1)
                return;
        }
        else
        {
            if (count == 0 && event->value == 0)
                return;
            // Does not block, because a waiter may have taken the token since the count was read,
            // and a blocking wait could then hang the thread that is resetting.
            OSTryWaitSemaphore(&event->sem);
        }
    }
}

// Starts with no token and value 0, which agree, and then raises the event through Sys_SetEvent so
// that value and token change together. Calling it on an event in use would discard the
// semaphore's state.
void Sys_CreateEvent(int manualReset, int initialState, EVENT_HANDLE* event)
{
    OSInitSemaphore(&event->sem, 0);
    event->manualReset = manualReset;
    event->value = 0;
    event->initialized = 1;
    if (initialState)
        Sys_SetEvent(event);
}

// Signals do not add up: two sets before a wait leave one token and release one waiter of an
// auto-reset event. After that wait the value is still 1 with no token, and the next set supplies
// a new one.
void Sys_SetEvent(EVENT_HANDLE* event)
{
    event->value = 1;
    Sys_UpdateEventValue(event);
}

void Sys_ResetEvent(EVENT_HANDLE* event)
{
    event->value = 0;
    Sys_UpdateEventValue(event);
}

void Sys_WaitForSingleObject(EVENT_HANDLE* event)
{
    OSWaitSemaphore(&event->sem);
    // The wait took the only token. For a manual-reset event it is put back while the value is
    // still 1, which lets the next waiter through in turn.
    if (event->manualReset)
        Sys_UpdateEventValue(event);
}

// Tries first and sleeps afterwards, so 0 milliseconds still makes one attempt, followed by one 50
// microsecond sleep if it fails. One millisecond gives 1000 / 50 = 20 attempts. The budget counts
// requested sleep, not measured time, so the real wait can be longer.
int Sys_WaitForSingleObjectTimeout(EVENT_HANDLE* event, int msec)
{
    int budget = msec * 1000;
    for (;;)
    {
        if (OSTryWaitSemaphore(&event->sem) > 0)
        {
            if (event->manualReset)
                Sys_UpdateEventValue(event);
            return 1;
        }
        Sys_Wait(EVENT_POLL_USEC);
        budget -= (int)EVENT_POLL_USEC;
        if (budget <= 0)
            return 0;
    }
}

// ---- per-thread values and thread-local globals ----------------------------------------------------

void* Sys_GetValue(int valueIndex)
{
    return g_threadValues[Sys_GetThreadContext()][valueIndex];
}

void Sys_SetValue(int valueIndex, void* data)
{
    g_threadValues[Sys_GetThreadContext()][valueIndex] = data;
}

// Registers a global and seeds every slot with its present contents, so a thread that has not yet
// saved a copy starts from the value at registration. The limit checks rely on Com_Error not
// returning, since the code below writes to the entry regardless.
void Sys_AddThreadLocalMemory(void* global, int size)
{
    if (nLocalThreadVars == MAX_LOCAL_THREAD_VARS)
        Com_Error(ERR_FATAL, "Sys_AddThreadLocalMemory: too many thread-local globals (limit is %d)",
                  MAX_LOCAL_THREAD_VARS);
    if (size <= 0 || size > LOCAL_THREAD_VAR_MAX_BYTES)
        Com_Error(ERR_FATAL, "Sys_AddThreadLocalMemory: a global of %d bytes (limit is %d)", size,
                  LOCAL_THREAD_VAR_MAX_BYTES);
    LocalThreadVar* var = &localThreadVars[nLocalThreadVars];
    var->ptr = global;
    var->size = size;
    for (int i = 0; i < THREAD_CONTEXT_COUNT; ++i)
        memcpy(var->values[i], global, (size_t)size);
    // Raised last, so a thread switch during the copying does not yet use the half-filled entry.
    ++nLocalThreadVars;
}

// Swaps every registered global whole on a switch between engine threads; other threads see whatever
// the last engine thread left. Copies only, no lock: it runs inside the scheduler.
void Sys_ThreadSwitch(OSThread* from, OSThread* to)
{
    // A null thread yields 0, which lacks the flag, so its half of the swap is skipped.
    uintptr_t fromWord = Sys_ThreadSpecificWord(from);
    if (fromWord & THREAD_SPECIFIC_ENGINE_FLAG)
    {
        int slot = (int)(fromWord & 0xFFF);
        for (int i = 0; i < nLocalThreadVars; ++i)
            memcpy(localThreadVars[i].values[slot], localThreadVars[i].ptr, (size_t)localThreadVars[i].size);
    }
    // The outgoing values have to be saved before this point, because the load below overwrites
    // the same globals.
    uintptr_t toWord = Sys_ThreadSpecificWord(to);
    if (toWord & THREAD_SPECIFIC_ENGINE_FLAG)
    {
        int slot = (int)(toWord & 0xFFF);
        for (int i = 0; i < nLocalThreadVars; ++i)
            memcpy(localThreadVars[i].ptr, localThreadVars[i].values[slot], (size_t)localThreadVars[i].size);
    }
}

// ---- hand-shakes: render thread --------------------------------------------------------------------

void Sys_NotifyRenderer()
{
    Sys_SetEvent(&backendEvent);
}

void Sys_WaitBackendEvent()
{
    Sys_WaitForSingleObject(&backendEvent);
}

void Sys_RenderCompleted()
{
    Sys_SetEvent(&renderCompletedEvent);
}

void Sys_StartRenderer()
{
    Sys_SetEvent(&rendererRunningEvent);
}

void Sys_StopRenderer()
{
    // The running event is cleared before the pause is announced. In the other order, a front end
    // released by the pause could call Sys_FrontEndSleep again and pass its first wait on the old
    // signal.
    Sys_ResetEvent(&rendererRunningEvent);
    Sys_SetEvent(&renderPausedEvent);
}

void Sys_ReleaseThreadOwnership()
{
    Sys_SetEvent(&noThreadOwnershipEvent);
}

void Sys_WaitForMainThread()
{
    Sys_WaitForSingleObject(&noThreadOwnershipEvent);
}

// True while ownership has not been released. The check does not use up the event, which is manual
// reset.
bool Sys_FinishRenderer()
{
    return !Sys_WaitForSingleObjectTimeout(&noThreadOwnershipEvent, 0);
}

// Does not sleep: it hands over smpData and clears it, so a second call returns null until new
// data is stored.
void* Sys_RendererSleep()
{
    void* data = smpData;
    smpData = nullptr;
    return data;
}

// Waits until the renderer is running, wakes the render thread, and returns once Sys_StopRenderer
// has reported the pause. Both waits go in 250 millisecond steps so that system errors are still
// handled during a long one.
void Sys_FrontEndSleep()
{
    while (!Sys_WaitForSingleObjectTimeout(&rendererRunningEvent, FRONTEND_SLEEP_STEP_MSEC))
        WiiHandleErrors();
    // Cleared before the wake, so that a render thread entering Sys_WaitForMainThread blocks until
    // the next Sys_ReleaseThreadOwnership instead of passing on an earlier one.
    Sys_ResetEvent(&noThreadOwnershipEvent);
    Sys_SetEvent(&backendEvent);
    while (!Sys_WaitForSingleObjectTimeout(&renderPausedEvent, FRONTEND_SLEEP_STEP_MSEC))
        WiiHandleErrors();
}

// ---- hand-shakes: server thread --------------------------------------------------------------------

void Sys_WakeServer()
{
    Sys_SetEvent(&wakeServerEvent);
}

void Sys_ServerCompleted()
{
    Sys_SetEvent(&serverCompletedEvent);
}

int Sys_WaitServer()
{
    // Waits about a millisecond at most. The event is manual reset, so it keeps reporting 1 until
    // Sys_WaitStartServer or Sys_InitServerEvents clears it.
    return Sys_WaitForSingleObjectTimeout(&serverCompletedEvent, 1);
}

// Polls rather than sleeps: it returns true if a wake was pending and clears it. The reset takes
// the lock so that it cannot fall in the middle of Sys_WaitStartServer's wait and decision.
bool Sys_SleepServer()
{
    if (!Sys_WaitForSingleObjectTimeout(&wakeServerEvent, 0))
        return false;
    Sys_EnterCriticalSection(CRITSECT_SERVER_DATABASE);
    Sys_ResetEvent(&wakeServerEvent);
    Sys_LeaveCriticalSection(CRITSECT_SERVER_DATABASE);
    return true;
}

// Holds the lock for the whole wait, which can last msec milliseconds. Sys_DatabaseCompleted
// therefore raises the stop flag either before the decision, and the server does not start, or
// after serverCompletedEvent has been reset, and the database waits for that step to finish.
// Sys_WakeServer takes no lock, so it can still end the wait. The wake event stays set for
// Sys_SleepServer to clear.
int Sys_WaitStartServer(int msec)
{
    Sys_EnterCriticalSection(CRITSECT_SERVER_DATABASE);
    int result = Sys_WaitForSingleObjectTimeout(&wakeServerEvent, msec);
    if (g_databaseStopServer)
        result = 0;
    if (result)
        Sys_ResetEvent(&serverCompletedEvent);
    Sys_LeaveCriticalSection(CRITSECT_SERVER_DATABASE);
    return result;
}

// Restores the states given in Sys_SpawnServerThread without creating the semaphores again, so the
// server thread must have been spawned first.
void Sys_InitServerEvents()
{
    Sys_ResetEvent(&wakeServerEvent);
    Sys_ResetEvent(&serverCompletedEvent);
    Sys_SetEvent(&allowServerNetworkEvent);
    Sys_SetEvent(&serverNetworkCompletedEvent);
}

void Sys_SetServerAllowNetworkEvent()
{
    Sys_SetEvent(&allowServerNetworkEvent);
}

void Sys_ResetServerAllowNetworkEvent()
{
    Sys_ResetEvent(&allowServerNetworkEvent);
}

// Passes straight through while the event is set, as it is after start-up; only
// Sys_ResetServerAllowNetworkEvent makes it block.
void Sys_WaitAllowServerNetworkLoop()
{
    Sys_WaitForSingleObject(&allowServerNetworkEvent);
}

void Sys_ResetServerNetworkCompletedEvent()
{
    Sys_ResetEvent(&serverNetworkCompletedEvent);
}

void Sys_SetServerNetworkCompletedEvent()
{
    Sys_SetEvent(&serverNetworkCompletedEvent);
}

void Sys_WaitServerNetworkCompleted()
{
    Sys_WaitForSingleObject(&serverNetworkCompletedEvent);
}

// ---- hand-shakes: database thread ------------------------------------------------------------------

void Sys_NotifyDatabase()
{
    Sys_SetEvent(&wakeDatabaseEvent);
}

void Sys_WaitStartDatabase()
{
    Sys_WaitForSingleObject(&wakeDatabaseEvent);
}

// Wakes nothing by itself; it marks database work as outstanding, and Sys_NotifyDatabase does the
// waking. It belongs before the notification, because a reset arriving after the work had finished
// would erase the completion and leave Sys_SyncDatabase waiting.
void Sys_WakeDatabase()
{
    Sys_ResetEvent(&databaseCompletedEvent);
}

int Sys_IsDatabaseReady()
{
    return Sys_WaitForSingleObjectTimeout(&databaseCompletedEvent, 0);
}

void Sys_SyncDatabase()
{
    Sys_WaitForSingleObject(&databaseCompletedEvent);
}

// Stops further server steps, waits for the current one to end, and only then reports completion.
// The server stays stopped until Sys_DatabaseCompleted2.
void Sys_DatabaseCompleted()
{
    Sys_EnterCriticalSection(CRITSECT_SERVER_DATABASE);
    g_databaseStopServer = 1;
    Sys_LeaveCriticalSection(CRITSECT_SERVER_DATABASE);
    // Waited for outside the lock, since a server step that enters the same lock in
    // Sys_SleepServer could otherwise never finish.
    Sys_WaitForSingleObject(&serverCompletedEvent);
    Sys_SetEvent(&databaseCompletedEvent);
}

void Sys_WakeDatabase2()
{
    Sys_ResetEvent(&databaseCompletedEvent2);
}

int Sys_IsDatabaseReady2()
{
    return Sys_WaitForSingleObjectTimeout(&databaseCompletedEvent2, 0);
}

void Sys_DatabaseCompleted2()
{
    Sys_EnterCriticalSection(CRITSECT_SERVER_DATABASE);
    g_databaseStopServer = 0;
    Sys_LeaveCriticalSection(CRITSECT_SERVER_DATABASE);
    // Set after the stop flag is cleared, so whoever sees this event finds the server already
    // allowed to start.
    Sys_SetEvent(&databaseCompletedEvent2);
}

// Does not halt the thread at once: the database thread stops when it next reaches
// Sys_WaitDatabaseThread. There is room for one owner, so a second suspend replaces the first and
// a single resume ends both.
void Sys_SuspendDatabaseThread(ThreadOwner owner)
{
    g_databaseThreadOwner = owner;
    Sys_ResetEvent(&resumedDatabaseEvent);
}

void Sys_ResumeDatabaseThread(ThreadOwner owner)
{
    g_databaseThreadOwner = THREAD_OWNER_NONE;
    Sys_SetEvent(&resumedDatabaseEvent);
}

// Asking with THREAD_OWNER_NONE returns true when nobody holds the database thread.
bool Sys_HaveSuspendedDatabaseThread(ThreadOwner owner)
{
    return g_databaseThreadOwner == owner;
}

void Sys_WaitDatabaseThread()
{
    Sys_WaitForSingleObject(&resumedDatabaseEvent);
}

// ---- hand-shakes: cinematics thread ----------------------------------------------------------------

void Sys_SetCinematicsThreadOutstandingRequestEvent()
{
    Sys_SetEvent(&g_cinematicsThreadOutstandingRequestEvent);
}

void Sys_ResetCinematicsThreadOutstandingRequestEvent()
{
    Sys_ResetEvent(&g_cinematicsThreadOutstandingRequestEvent);
}

// The event is created set, so this returns 1 at once until it has been reset. The host's
// counterpart is created clear and times out until it has been set.
int Sys_WaitForCinematicsThreadOutstandingRequestEventTimeout(int msec)
{
    return Sys_WaitForSingleObjectTimeout(&g_cinematicsThreadOutstandingRequestEvent, msec);
}

void Sys_SetCinematicsHostOutstandingRequestEvent()
{
    Sys_SetEvent(&g_cinematicsHostOutstandingRequestEvent);
}

void Sys_ResetCinematicsHostOutstandingRequestEvent()
{
    Sys_ResetEvent(&g_cinematicsHostOutstandingRequestEvent);
}

int Sys_WaitForCinematicsHostOutstandingRequestEventTimeout(int msec)
{
    return Sys_WaitForSingleObjectTimeout(&g_cinematicsHostOutstandingRequestEvent, msec);
}

void Sys_WaitForCinematicsHostOutstandingRequestEvent()
{
    Sys_WaitForSingleObject(&g_cinematicsHostOutstandingRequestEvent);
}

#ifdef BRANDVELL_TEST_HOOKS
// The events are left as they are, because each spawn function creates its own again. Slot 0 is
// skipped as it has no stack block.
void Sys_ResetThreadsForTest()
{
    for (int i = THREAD_CONTEXT_BACKEND; i < THREAD_CONTEXT_COUNT; ++i)
    {
        if (threadStackPointer[i])
            Sys_HeapFree(threadStackPointer[i]);
        threadStackPointer[i] = nullptr;
        threadId[i] = nullptr;
        threadFunc[i] = nullptr;
    }
    memset(localThreadVars, 0, sizeof(localThreadVars));
    nLocalThreadVars = 0;
    g_databaseStopServer = 0;
    g_databaseThreadOwner = THREAD_OWNER_NONE;
    smpData = nullptr;
    // Comes last to install the switch hook again, which Sys_CancelOtherThreads removes, now that
    // no stale registered globals are left for it to copy.
    Sys_InitMainThread();
}
#endif
