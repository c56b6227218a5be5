// System services: the general heap, the stops, the millisecond clock and the system event queue.
#pragma once

#include "core/q_shared.h"
#include "host/mem/mem.h"
#include "host/os/os.h"

enum sysEventType_t : int
{
    SE_NONE = 0,
    SE_CHAR = 1,
    SE_CONSOLE = 2,
    SE_GESTURE = 3,
};

struct sysEvent_t
{
    int evPortIndex;
    int evTime;
    sysEventType_t evType;
    int evValue;
    int evValue2;
    int evPtrLength;
    void* evPtr;
};

constexpr int MAX_QUED_EVENTS = 256;
constexpr int SYS_HEAP_SIZE = 307200;

extern MEMHeapHandle gHeapMem2;
extern OSMutex g_MemoryMutexhandle;

// The general heap of the module. The host's C library keeps its own malloc; engine code that the
// console routes through malloc and free calls these.
void Wii_StealKXMemory(int& mem1Reserve, int& mem2Reserve);
void* Sys_HeapAlloc(size_t size);
void Sys_HeapFree(void* ptr);
void MemoryLeakCheck();
[[noreturn]] void Sys_OutOfMemErrorInternal(const char* filename, int line);
#define Sys_OutOfMemError() Sys_OutOfMemErrorInternal(__FILE__, __LINE__)

[[noreturn]] void Sys_Error(const char* fmt, ...) PRINTF_LIKE(1, 2);

// The jump to the quit point g_sys_quit: GameMain catches it and returns 1.
struct SysQuitUnwind
{
    int value;
};
[[noreturn]] void Sys_Quit();
// Lays a message out for the fatal-error screen: a tab before a blank or tab that follows more than 50
// characters of a line. Returns the laid-out length.
int Sys_LayoutFatalText(const char* msg, char* out, int outSize);

int Sys_Milliseconds();
int Sys_MillisecondsRaw();
void Sys_SnapVector(float* v);

void Sys_QueEvent(int time, sysEventType_t type, int value, int value2, int portIndex, int ptrLength,
                  void* ptr);
sysEvent_t Sys_GetEvent();
void Sys_ShutdownEvents();

void Sys_Init();
void Sys_In_Restart_f();
void Sys_Print(const char* msg);
const char* Sys_GetClipboardData();
void Sys_FreeClipboardData(const char* data);
void Sys_LoadingKeepAlive();
void UpdateMemStats();
void DumpMemStats(int);
void LCLockMutex();
void LCUnlockMutex();
void WiiDebugPrint(const char* fmt, ...) PRINTF_LIKE(1, 2);

void XFONTInit(int width, int fbSize);
void XFONTSetFrameBuffer(void* xfb);
void XFONTSetFgColor(int index);

#ifdef BRANDVELL_TEST_HOOKS
// Tests start the clock and the queue afresh.
void Sys_ResetServicesForTest();
#endif
