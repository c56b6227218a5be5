// System services: the general heap, the stops, the millisecond clock, the system event queue and the
// debug text font's set-up.
#include "platform/sys_services.h"

#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/fatal_exception.h"
#include "core/kx_glue.h"
#include "core/telemetry.h"
#include "platform/input.h"
#include "script/scr_stringlist.h"

#include <cstdio>
#include <cstring>

// Keeps a general heap in the second memory bank, ends the program on a fatal error or a quit, and
// supplies the clock and the event queue. The heap is made on first need and guarded by one mutex;
// a failed allocation goes to Sys_Error, which puts its text on the fatal screen. Sys_Quit instead
// shuts the services down in order and throws to GameMain. Queued events take their times from
// Sys_Milliseconds, whose first call fixes the clock's zero.
MEMHeapHandle gHeapMem2;
OSMutex g_MemoryMutexhandle;

// ---- heap ------------------------------------------------------------------------------------------

static bool s_heapCreated;
// First address past the heap; the arena's low bound must never lie below it once the heap exists,
// or other users of the arena would write over live blocks.
static uintptr_t s_heapEnd;

// Cuts the heap from the low end of the MEM2 arena on the first call. Later calls report the same
// two sizes and at most push the arena's bound up again.
void Wii_StealKXMemory(int& mem1Reserve, int& mem2Reserve)
{
    OSInit();
    mem1Reserve = 0;
    mem2Reserve = SYS_HEAP_SIZE;
    if (s_heapCreated)
    {
        // The arena's bounds may have been given back (a test's reset): the heap keeps its bytes.
        if (reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo()) < s_heapEnd)
            OSSetMEM2ArenaLo(reinterpret_cast<void*>(s_heapEnd));
        return;
    }
    // Start and end are rounded up to 32 bytes. SYS_HEAP_SIZE is itself a multiple of 32 (9600 *
    // 32), so the heap gets exactly that size.
    auto start = (reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo()) + 31) & ~uintptr_t(31);
    auto end = (start + SYS_HEAP_SIZE + 31) & ~uintptr_t(31);
    gHeapMem2 = MEMCreateExpHeapEx(reinterpret_cast<void*>(start), static_cast<uint32_t>(end - start),
                                   MEM_HEAP_OPT_THREAD_SAFE);
    s_heapEnd = end;
    OSSetMEM2ArenaLo(reinterpret_cast<void*>(end));
    OSInitMutex(&g_MemoryMutexhandle);
    s_heapCreated = true;
}

// Lets code allocate or free before anyone has set up the heap; the sizes handed back are of no
// use here.
static void Sys_EnsureHeap()
{
    if (!s_heapCreated)
    {
        int mem1Reserve, mem2Reserve;
        Wii_StealKXMemory(mem1Reserve, mem2Reserve);
    }
}

// Returns a block aligned to 32 bytes and never null: when the heap has no room, Sys_Error does
// not return.
void* Sys_HeapAlloc(size_t size)
{
    Sys_EnsureHeap();
    OSLockMutex(&g_MemoryMutexhandle);
    void* p = MEMAllocFromExpHeapEx(gHeapMem2, static_cast<uint32_t>(size), 32);
    // Read under the same lock as the allocation, so that the mark and the error text describe the
    // heap as this call left it.
    int freeTotal = static_cast<int>(MEMGetTotalFreeSizeForExpHeap(gHeapMem2));
    OSUnlockMutex(&g_MemoryMutexhandle);
    Blackbox_HighWaterMark(26, SYS_HEAP_SIZE - freeTotal);
    if (!p)
        Sys_Error("Out of memory: size=%d free=%d", static_cast<int>(size), freeTotal);
    return p;
}

void Sys_HeapFree(void* ptr)
{
    Sys_EnsureHeap();
    OSLockMutex(&g_MemoryMutexhandle);
    MEMFreeToExpHeap(gHeapMem2, ptr);
    OSUnlockMutex(&g_MemoryMutexhandle);
}

void MemoryLeakCheck() {}

void Sys_OutOfMemErrorInternal(const char* filename, int line)
{
    OSReport("Out of memory\n");
    Com_Printf(CON_CHANNEL_SYSTEM, "Out of memory: filename '%s', line %d\n", filename, line);
    Sys_Error("Out of memory");
}

// ---- stops -----------------------------------------------------------------------------------------

// A blank or tab after this many characters of a line breaks the line on the fatal-error screen.
constexpr int FATAL_LINE_WIDTH = 50;

// Example: after 51 letters a blank finds lineChars at 51, so a tab goes in first and the count
// restarts at 3; the blank itself is kept and makes it 4. A word longer than the width is not
// split. outSize must be at least 1, for the terminator.
int Sys_LayoutFatalText(const char* msg, char* out, int outSize)
{
    int n = 0;
    int lineChars = 0;
    for (const char* p = msg; *p && n < outSize - 1; ++p)
    {
        if ((*p == ' ' || *p == '\t') && lineChars > FATAL_LINE_WIDTH)
        {
            out[n++] = '\t';
            lineChars = 3;
            // One turn may write two characters, so the room is checked again between them to keep
            // the last byte for the terminator.
            if (n >= outSize - 1)
                break;
        }
        out[n++] = *p;
        lineChars = *p == '\n' ? 0 : lineChars + 1;
    }
    out[n] = 0;
    return n;
}

// The text is cut to 1023 characters and logged before the debugger trap, so a stop there already
// has its message in the log.
void Sys_Error(const char* fmt, ...)
{
    char msg[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    msg[sizeof(msg) - 1] = 0;

    OSReport("%s\n", msg);
    Com_PrintError(CON_CHANNEL_SYSTEM, "Sys_Error: %s\n", msg);

    if (DBIsDebuggerPresent())
        __builtin_trap();

    // The same size as msg, so the tabs put in can push the tail of a nearly full message off the
    // screen.
    char laidOut[1024];
    Sys_LayoutFatalText(msg, laidOut, sizeof(laidOut));
    OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 255, 255}, laidOut);
}

// The script string storage goes after the dvars, whose texts live in it. The throw passes
// GameMain's inner handler, which takes QuitGameUnwind, and lands in the outer one.
void Sys_Quit()
{
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    IN_Shutdown();
    Key_Shutdown();
    RefreshQuitOnErrorCondition();
    Dvar_Shutdown();
    Cmd_Shutdown();
    Con_Shutdown();
    Com_ShutdownEvents();
    Sys_ShutdownEvents();
    SL_Shutdown(SCRIPTINSTANCE_SERVER);
    SL_Shutdown(SCRIPTINSTANCE_CLIENT);
    Con_ShutdownChannels();
    throw SysQuitUnwind{-1};
}

// ---- clock -----------------------------------------------------------------------------------------

static bool s_timeBaseSet;
static OSTime sys_timeBase;

// The first call returns 0. The difference is divided as a 64-bit value before it is narrowed, so
// the result fits an int for about 24 days.
int Sys_Milliseconds()
{
    OSTime now = OSGetTime();
    if (!s_timeBaseSet)
    {
        sys_timeBase = now;
        s_timeBaseSet = true;
    }
    return static_cast<int>((now - sys_timeBase) / OS_TICKS_PER_MSEC);
}

// Gives the low 32 bits of the OS tick count, not milliseconds. It may be negative and wraps, so
// it suits differences rather than absolute times.
int Sys_MillisecondsRaw()
{
    return static_cast<int>(static_cast<uint32_t>(OSGetTime()));
}

// Drops the fraction towards zero: 2.7 becomes 2 and -2.7 becomes -2.
void Sys_SnapVector(float* v)
{
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<float>(static_cast<int>(v[i]));
}

// ---- events ----------------------------------------------------------------------------------------

static sysEvent_t eventQue[MAX_QUED_EVENTS];
// Both counters only run upwards and are masked on use, so MAX_QUED_EVENTS must stay a power of
// two. Event number 300 lands in slot 300 & 255 = 44.
static int eventHead;
static int eventTail;

void Sys_QueEvent(int time, sysEventType_t type, int value, int value2, int portIndex, int ptrLength,
                  void* ptr)
{
    sysEvent_t* ev = &eventQue[eventHead & (MAX_QUED_EVENTS - 1)];
    // In a full queue the slot at the head is the oldest event's. Moving the tail on drops that
    // event, so the newest one is always kept.
    if (eventHead - eventTail >= MAX_QUED_EVENTS)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Sys_QueEvent: overflow\n");
        ++eventTail;
    }
    ++eventHead;
    // A time of 0 stands for now.
    if (time == 0)
        time = Sys_Milliseconds();
    ev->evTime = time;
    ev->evType = type;
    ev->evValue = value;
    ev->evValue2 = value2;
    ev->evPortIndex = portIndex;
    ev->evPtrLength = ptrLength;
    ev->evPtr = ptr;
}

// An empty queue yields an SE_NONE event with the current time, so callers test the type. The
// caller gets a copy; its evPtr is not freed here.
sysEvent_t Sys_GetEvent()
{
    if (eventHead > eventTail)
    {
        ++eventTail;
        return eventQue[(eventTail - 1) & (MAX_QUED_EVENTS - 1)];
    }
    sysEvent_t ev{};
    ev.evTime = Sys_Milliseconds();
    return ev;
}

// Frees the data of events that nobody took and leaves the queue empty.
void Sys_ShutdownEvents()
{
    while (eventHead > eventTail)
    {
        sysEvent_t& ev = eventQue[eventTail & (MAX_QUED_EVENTS - 1)];
        if (ev.evPtr)
            Com_FreeEvent(ev.evPtr);
        ++eventTail;
    }
}

// ---- other services --------------------------------------------------------------------------------

static cmd_function_s Sys_In_Restart_f_VAR;

void Sys_In_Restart_f()
{
    IN_Shutdown();
    IN_Init();
}

void Sys_Init()
{
    Cmd_AddCommandInternal("in_restart", Sys_In_Restart_f, &Sys_In_Restart_f_VAR);
    IN_Init();
}

void Sys_Print(const char* msg) {}

const char* Sys_GetClipboardData()
{
    return nullptr;
}

void Sys_FreeClipboardData(const char* data) {}

void Sys_LoadingKeepAlive() {}

void UpdateMemStats() {}

void DumpMemStats(int) {}

void LCLockMutex() {}

void LCUnlockMutex() {}

// Puts the seconds since the clock's start and since the previous call before the text. The buffer
// is shared between calls.
void WiiDebugPrint(const char* fmt, ...)
{
    static char buffer[1024];
    static int s_lastTime;
    int now = Sys_Milliseconds();
    int len = Com_sprintf(buffer, sizeof(buffer), "\n%8.3f(%8.3f): ", static_cast<double>(now) * 0.001,
                          static_cast<double>(now - s_lastTime) * 0.001);
    s_lastTime = now;
    if (len >= 0 && len < static_cast<int>(sizeof(buffer)))
    {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buffer + len, sizeof(buffer) - static_cast<size_t>(len), fmt, ap);
        va_end(ap);
    }
    buffer[sizeof(buffer) - 1] = 0;
    // The finished text goes through "%s", so a percent sign in it is not read as a format again.
    Com_Printf(CON_CHANNEL_SYSTEM, "%s", buffer);
}

// ---- debug text font -------------------------------------------------------------------------------

static int XfbWidth;
static int m_fbSize;
static void* m_xfb;
static uint16_t cc;
static uint16_t cc2;

struct XFontColor
{
    int Y, Cb, Cr;
};

static const XFontColor XFcolor[8] = {
    {180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
    {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128},
};

void XFONTInit(int width, int fbSize)
{
    XfbWidth = width;
    m_fbSize = fbSize;
}

void XFONTSetFrameBuffer(void* xfb)
{
    m_xfb = xfb;
}

// The index is masked to the table's eight rows, so 9 means row 1. Row 1 gives cc = 162 * 256 + 44
// = 0xA22C and cc2 = 0xA28E: the same brightness paired with Cb and with Cr.
void XFONTSetFgColor(int index)
{
    const XFontColor& c = XFcolor[index & 7];
    cc = static_cast<uint16_t>((c.Y << 8) + c.Cb);
    cc2 = static_cast<uint16_t>((c.Y << 8) + c.Cr);
}

#ifdef BRANDVELL_TEST_HOOKS
void Sys_ResetServicesForTest()
{
    // The general heap lives on across a test's reset of the host, which gives the arena's low bound
    // back over it: keep its bytes out of the arena, or the next taker of the arena writes over its
    // blocks (the fatal thread reads the symbol file there).
    if (s_heapCreated && reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo()) < s_heapEnd)
        OSSetMEM2ArenaLo(reinterpret_cast<void*>(s_heapEnd));
    // The next Sys_Milliseconds call takes a new zero. The heap and its mutex stay as they are.
    s_timeBaseSet = false;
    eventHead = 0;
    eventTail = 0;
}
#endif
