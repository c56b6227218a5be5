// The console operating system as the module sees it: threads on one simulated processor, semaphores,
// mutexes, conditions, the time base, the two memory arenas, cache operations and the stops.
#pragma once

#include <cstdint>

typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

typedef int64_t OSTime;  // ticks of the time base since the clock's origin
typedef uint32_t OSTick; // the low 32 bits of the time base

// The time base runs at the bus clock divided by 4: 60,750 ticks a millisecond.
constexpr int64_t OS_TIMER_CLOCK = 60750000;
constexpr int64_t OS_TICKS_PER_MSEC = 60750;
#define OSMillisecondsToTicks(ms) ((int64_t)(ms)*OS_TICKS_PER_MSEC)
#define OSMicrosecondsToTicks(us) ((int64_t)(us)*OS_TICKS_PER_MSEC / 1000)
#define OSTicksToMilliseconds(t) ((int64_t)(t) / OS_TICKS_PER_MSEC)

// ---- threads ---------------------------------------------------------------------------------------

// Thread states as the console reports them; 0 is a record that never held a thread.
enum
{
    OS_THREAD_STATE_READY = 1,
    OS_THREAD_STATE_RUNNING = 2,
    OS_THREAD_STATE_WAITING = 4,
    OS_THREAD_STATE_MORIBUND = 8,
};

constexpr int OS_PRIORITY_MIN = 0;  // runs first
constexpr int OS_PRIORITY_MAX = 31; // runs last
constexpr uint16_t OS_THREAD_ATTR_DETACH = 0x0001;

struct OSHostThread; // host side of a thread record, owned by the scheduler

struct OSThread
{
    uint16_t state;
    uint16_t attr;
    int32_t suspend;  // suspend count; the thread runs only at 0
    int32_t priority; // effective priority, lower runs first
    void* val;        // the thread function's result
    uint32_t stackSize;
    void* stackTop;
    void* specific[2]; // thread-specific words
    OSHostThread* host;
};

struct OSThreadQueue
{
    OSThread* head;
    OSThread* tail;
};

struct OSSemaphore
{
    int32_t count;
    OSThreadQueue queue;
};

struct OSMutex
{
    OSThread* thread; // owner, null when free
    int32_t count;    // recursion depth
    OSThreadQueue queue;
};

struct OSCond
{
    OSThreadQueue queue;
};

typedef void* (*OSThreadStartFunction)(void* arg);
typedef void (*OSSwitchThreadCallback)(OSThread* from, OSThread* to);

// The first call makes the calling host thread the module's initial thread (priority 16).
void OSInit();

BOOL OSCreateThread(OSThread* thread, OSThreadStartFunction func, void* param, void* stackTop,
                    uint32_t stackSize, int32_t priority, uint16_t attr);
int32_t OSResumeThread(OSThread* thread);  // previous suspend count
int32_t OSSuspendThread(OSThread* thread); // previous suspend count
void OSCancelThread(OSThread* thread);
BOOL OSJoinThread(OSThread* thread, void** val);
void OSDetachThread(OSThread* thread);
BOOL OSIsThreadTerminated(OSThread* thread);
BOOL OSIsThreadSuspended(OSThread* thread);
BOOL OSSetThreadPriority(OSThread* thread, int32_t priority);
int32_t OSGetThreadPriority(OSThread* thread);
OSThread* OSGetCurrentThread(); // null inside an interrupt that found no thread running
void OSYieldThread();
void OSSleepTicks(OSTime ticks);
int32_t OSCheckActiveThreads(); // threads created and not yet ended
void OSSetThreadSpecific(int32_t index, void* ptr);
void* OSGetThreadSpecific(int32_t index);
OSSwitchThreadCallback OSSetSwitchThreadCallback(OSSwitchThreadCallback callback); // previous hook
void OSCancelAlarms(OSThread* thread);

void OSInitSemaphore(OSSemaphore* sem, int32_t count);
int32_t OSWaitSemaphore(OSSemaphore* sem);    // previous count
int32_t OSTryWaitSemaphore(OSSemaphore* sem); // previous count; takes a token only when it was > 0
int32_t OSSignalSemaphore(OSSemaphore* sem);  // previous count
int32_t OSGetSemaphoreCount(OSSemaphore* sem);

void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
void OSUnlockMutex(OSMutex* mutex);
BOOL OSTryLockMutex(OSMutex* mutex);

void OSInitCond(OSCond* cond);
void OSWaitCond(OSCond* cond, OSMutex* mutex);
void OSSignalCond(OSCond* cond); // wakes every waiter

// Interrupts: completions of the host's workers run as interrupts; they are held off while disabled.
BOOL OSDisableInterrupts(); // previous state: TRUE when they were enabled
BOOL OSEnableInterrupts();
BOOL OSRestoreInterrupts(BOOL level);

// ---- time ------------------------------------------------------------------------------------------

OSTime OSGetTime();
OSTick OSGetTick();

// ---- memory arenas ---------------------------------------------------------------------------------
// Each bank is one host mapping below 4 GB, so an address inside it fits 32 bits.

void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM1ArenaLo(void* addr);
void OSSetMEM1ArenaHi(void* addr);
void OSSetMEM2ArenaLo(void* addr);
void OSSetMEM2ArenaHi(void* addr);

// ---- caches ----------------------------------------------------------------------------------------

void DCZeroRange(void* addr, uint32_t nBytes); // zeroes whole 32-byte lines covering the range
void DCStoreRange(void* addr, uint32_t nBytes);
void DCFlushRange(void* addr, uint32_t nBytes);
void DCInvalidateRange(void* addr, uint32_t nBytes);
void ICInvalidateRange(void* addr, uint32_t nBytes);
// Waits until the processor's earlier memory accesses have completed; one in-order processor here.
void PPCSync();

// ---- reports and stops -----------------------------------------------------------------------------

struct GXColor
{
    uint8_t r, g, b, a;
};

void OSReport(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void OSFatal(GXColor fg, GXColor bg, const char* msg);
[[noreturn]] void OSRestart(uint32_t resetCode);
[[noreturn]] void OSReturnToMenu();
[[noreturn]] void OSShutdownSystem();
BOOL DBIsDebuggerPresent();

// ---- processor exceptions --------------------------------------------------------------------------

typedef uint16_t OSError;
enum
{
    OS_ERROR_SYSTEM_RESET = 0,
    OS_ERROR_MACHINE_CHECK = 1,
    OS_ERROR_DSI = 2, // a bad data access
    OS_ERROR_ISI = 3, // a bad instruction fetch
    OS_ERROR_EXTERNAL_INTERRUPT = 4,
    OS_ERROR_ALIGNMENT = 5,
    OS_ERROR_PROGRAM = 6, // an illegal instruction or a trap
    OS_ERROR_FLOATING_POINT = 7,
    OS_ERROR_DECREMENTER = 8,
    OS_ERROR_SYSTEM_CALL = 9,
    OS_ERROR_TRACE = 10,
    OS_ERROR_PERFORMACE_MONITOR = 11,
    OS_ERROR_BREAKPOINT = 12,
    OS_ERROR_SYSTEM_INTERRUPT = 13,
    OS_ERROR_THERMAL_INTERRUPT = 14,
    OS_ERROR_PROTECTION = 15,
    OS_ERROR_FPE = 16,
    OS_ERROR_MAX = 17,
};

constexpr int OS_CONTEXT_MAX_FRAMES = 64;

// The state of a thread at an exception: the faulting instruction and the return addresses of the frames
// below it, innermost first, as the host's unwinder found them (frames[0] is pc).
struct OSContext
{
    uintptr_t pc;
    uintptr_t sp;
    int frameCount;
    uintptr_t frames[OS_CONTEXT_MAX_FRAMES];
};

typedef void (*OSErrorHandler)(OSError error, OSContext* context, unsigned long dsisr, unsigned long dar);
// Installs the handler of one exception; null gives it back to the default handling. Returns the previous.
OSErrorHandler OSSetErrorHandler(OSError error, OSErrorHandler handler);
