// Engine threads: the seven slots, events and the hand-shakes built on them, per-thread values and the
// thread-switch hook that keeps thread-local globals.
#pragma once

#include "host/os/os.h"

enum ThreadContext
{
    THREAD_CONTEXT_MAIN = 0,
    THREAD_CONTEXT_BACKEND = 1,
    THREAD_CONTEXT_SERVER = 2,
    THREAD_CONTEXT_CINEMATIC = 3,
    THREAD_CONTEXT_DATABASE = 4,
    THREAD_CONTEXT_ASYNC_SO = 5,
    THREAD_CONTEXT_TEXTURE_STREAM = 6,
};

// Thread-specific word 0 of every engine thread: this flag and the slot number.
constexpr uintptr_t THREAD_SPECIFIC_ENGINE_FLAG = 0x1000;

constexpr int THREAD_VALUE_COUNT = 4;
constexpr int THREAD_VALUE_VA = 1;
constexpr int THREAD_VALUE_COM_ERROR = 2;
constexpr int THREAD_VALUE_TRACE = 3;

// Priorities on the console scale: lower runs first.
constexpr int THREAD_PRIORITY_DEFAULT = 16;
constexpr int THREAD_PRIORITY_CINEMATIC_LOW = 20;
constexpr int THREAD_PRIORITY_HIGH = 12;

// Fill of a fresh stack block, so the untouched depth can be measured.
constexpr uint8_t THREAD_STACK_FILL = 0x77;

constexpr int MAX_LOCAL_THREAD_VARS = 16;
// A registered global is kept whole: up to this many bytes (the globals in use are pointers and words).
constexpr int LOCAL_THREAD_VAR_MAX_BYTES = 16;

typedef void (*ThreadFunc)(unsigned int threadContext);

enum ThreadOwner
{
    THREAD_OWNER_NONE = 0,
    THREAD_OWNER_DATABASE = 1,
    THREAD_OWNER_CINEMATICS = 2,
};

// A semaphore that holds one token while the event is set and none while it is clear.
struct EVENT_HANDLE
{
    int initialized;
    int manualReset; // 1: stays set until reset; 0: a successful wait consumes the signal
    int value;       // last set (1) or reset (0)
    OSSemaphore sem;
    const char* name;
};

extern OSThread* threadHandle[7];
extern OSThread* threadId[7];
extern void* threadStackPointer[7];
extern const char* s_threadNames[7];
extern const unsigned int threadStackSize[7];
extern int g_databaseStopServer;
extern ThreadOwner g_databaseThreadOwner;
extern void* smpData;

extern EVENT_HANDLE renderPausedEvent;
extern EVENT_HANDLE renderCompletedEvent;
extern EVENT_HANDLE noThreadOwnershipEvent;
extern EVENT_HANDLE rendererRunningEvent;
extern EVENT_HANDLE backendEvent;
extern EVENT_HANDLE wakeServerEvent;
extern EVENT_HANDLE serverCompletedEvent;
extern EVENT_HANDLE allowServerNetworkEvent;
extern EVENT_HANDLE serverNetworkCompletedEvent;
extern EVENT_HANDLE wakeDatabaseEvent;
extern EVENT_HANDLE databaseCompletedEvent;
extern EVENT_HANDLE databaseCompletedEvent2;
extern EVENT_HANDLE resumedDatabaseEvent;
extern EVENT_HANDLE g_cinematicsThreadOutstandingRequestEvent;
extern EVENT_HANDLE g_cinematicsHostOutstandingRequestEvent;

// ---- time and scheduling ---------------------------------------------------------------------------

void Sys_Sleep(int msec);
void Sys_Wait(unsigned int usec);
void Sys_YieldThread();
OSThread* Sys_GetCurrentThreadId();

// ---- threads ---------------------------------------------------------------------------------------

void Sys_InitMainThread();
void Sys_CreateThread(ThreadFunc function, unsigned int threadContext);
bool Sys_SpawnRenderThread(ThreadFunc function);
bool Sys_SpawnServerThread(ThreadFunc function);
bool Sys_SpawnDatabaseThread(ThreadFunc function);
bool Sys_SpawnCinematicsThread(ThreadFunc function);
bool Sys_SpawnAsyncSOThread(ThreadFunc function);
bool Sys_SpawnTextureStreamThread(ThreadFunc function);
void Sys_CancelTextureStreamThread();
void Sys_SetCinematicsThreadHighPriority();
void Sys_SetCinematicsThreadLowPriority();
void Sys_SuspendThread(unsigned int threadContext);
void Sys_ResumeThread(unsigned int threadContext);
void Sys_CancelOtherThreads();
void Sys_ResumeOtherThreads();
bool Sys_IsMainThread();
bool Sys_IsRenderThread();
bool Sys_IsServerThread();
bool Sys_IsDatabaseThread();

// The lock-step of the main and server threads: the server is busy while it writes what the client
// reads of it (the game frame's anim trees, the send's snapshot store), except where its frame yields
// the processor between phases and its records are whole. The main thread, of higher priority, may take
// the processor from the server anywhere; the client's readers of the server's records assert that the
// server is not busy then.
struct SysServerBusy
{
    SysServerBusy();
    ~SysServerBusy();
    SysServerBusy(const SysServerBusy&) = delete;
    SysServerBusy& operator=(const SysServerBusy&) = delete;
};
bool Sys_ServerBusy();
void Sys_AssertLockStep();

// ---- events ----------------------------------------------------------------------------------------

void Sys_CreateEvent(int manualReset, int initialState, EVENT_HANDLE* event);
void Sys_SetEvent(EVENT_HANDLE* event);
void Sys_ResetEvent(EVENT_HANDLE* event);
void Sys_WaitForSingleObject(EVENT_HANDLE* event);
// 1 when the event was taken within msec milliseconds (polled every 50 microseconds), else 0.
int Sys_WaitForSingleObjectTimeout(EVENT_HANDLE* event, int msec);

// ---- per-thread values and thread-local globals ----------------------------------------------------

void* Sys_GetValue(int valueIndex);
void Sys_SetValue(int valueIndex, void* data);
// The calling thread's slot: the low 12 bits of its thread-specific word (0 for a thread the engine
// did not create).
int Sys_GetThreadContext();
void Sys_AddThreadLocalMemory(void* global, int size);
void Sys_ThreadSwitch(OSThread* from, OSThread* to);

// ---- hand-shakes -----------------------------------------------------------------------------------

void Sys_NotifyRenderer();
void Sys_WaitBackendEvent();
void Sys_RenderCompleted();
void Sys_StartRenderer();
void Sys_StopRenderer();
void Sys_ReleaseThreadOwnership();
void Sys_WaitForMainThread();
bool Sys_FinishRenderer();
void* Sys_RendererSleep();
void Sys_FrontEndSleep();

void Sys_WakeServer();
void Sys_ServerCompleted();
int Sys_WaitServer();
bool Sys_SleepServer();
int Sys_WaitStartServer(int msec);
void Sys_InitServerEvents();
void Sys_SetServerAllowNetworkEvent();
void Sys_ResetServerAllowNetworkEvent();
void Sys_WaitAllowServerNetworkLoop();
void Sys_ResetServerNetworkCompletedEvent();
void Sys_SetServerNetworkCompletedEvent();
void Sys_WaitServerNetworkCompleted();

void Sys_NotifyDatabase();
void Sys_WaitStartDatabase();
void Sys_WakeDatabase();
int Sys_IsDatabaseReady();
void Sys_SyncDatabase();
void Sys_DatabaseCompleted();
void Sys_WakeDatabase2();
int Sys_IsDatabaseReady2();
void Sys_DatabaseCompleted2();
void Sys_SuspendDatabaseThread(ThreadOwner owner);
void Sys_ResumeDatabaseThread(ThreadOwner owner);
bool Sys_HaveSuspendedDatabaseThread(ThreadOwner owner);
void Sys_WaitDatabaseThread();

void Sys_SetCinematicsThreadOutstandingRequestEvent();
void Sys_ResetCinematicsThreadOutstandingRequestEvent();
int Sys_WaitForCinematicsThreadOutstandingRequestEventTimeout(int msec);
void Sys_SetCinematicsHostOutstandingRequestEvent();
void Sys_ResetCinematicsHostOutstandingRequestEvent();
int Sys_WaitForCinematicsHostOutstandingRequestEventTimeout(int msec);
void Sys_WaitForCinematicsHostOutstandingRequestEvent();

#ifdef BRANDVELL_TEST_HOOKS
// Forgets every spawned slot (freeing its stack) and every registered global, then makes the calling
// thread the main thread again. Run after the host has cancelled the other threads.
void Sys_ResetThreadsForTest();
#endif
