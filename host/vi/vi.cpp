// The video interface: the 60 Hz retrace of the OS clock with its callbacks, the frame buffer and video
// mode the module sets, and frame flips counted for the host's frame limit. With the retrace worker the
// retrace is an interrupt raised at every 60th of a second (a timed event of the virtual clock);
// without it a thread waiting for the retrace raises it itself when its sleep reaches the retrace time.
#include "host/vi/vi.h"
#include "host/vi/vi_control.h"

#include "host/os/os_control.h"

#include <thread>

namespace
{
constexpr int64_t RETRACE_TICKS = OS_TIMER_CLOCK / 60;
VIRetraceCallback g_preRetrace;
VIRetraceCallback g_postRetrace;
uint32_t g_flips;
int g_flipLimit;
bool g_black = true;
uint32_t g_lastRetraceSeen;
void (*g_flipCallback)(uint32_t flips);
bool s_wideScreen;
GXRenderModeObj g_configured;
bool g_isConfigured;
void* g_nextFrameBuffer;

// Retraces the worker raised: the count of the last one, and a serial that waiters watch.
uint32_t g_lastRaised;
uint32_t g_retraceSerial;
OSMutex g_retraceMutex;
OSCond g_retraceCond;

const GXRenderModeObj HOST_MODE = {
    2,   // progressive
    640, // frame buffer width
    480, // embedded frame buffer height
    480, // display buffer height
    40,  // horizontal origin: (720 − 640) / 2
    0,
    640,
    480,
    0, // single field
    0, // no field rendering
    0, // not anti-aliased
    {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
    {0, 0, 21, 22, 21, 0, 0},
};

OSHostPeriodicWorker& RW()
{
    static OSHostPeriodicWorker* w = new OSHostPeriodicWorker;
    return *w;
}

void RaiseRetrace(uint32_t count)
{
    if (g_preRetrace)
        g_preRetrace(count);
    if (g_postRetrace)
        g_postRetrace(count);
}

void RaiseRetraceAt(OSTime at)
{
    const uint32_t count = uint32_t(at / RETRACE_TICKS);
    g_lastRaised = count;
    ++g_retraceSerial;
    RaiseRetrace(count);
    OSSignalCond(&g_retraceCond);
}
} // namespace

void VIInit() {}

void VIConfigure(const GXRenderModeObj* renderMode)
{
    g_configured = *renderMode;
    g_isConfigured = true;
}

void VISetNextFrameBuffer(void* frameBuffer)
{
    g_nextFrameBuffer = frameBuffer;
}

uint32_t VIGetRetraceCount()
{
    if (RW().Running())
        return g_lastRaised;
    return static_cast<uint32_t>(OSGetTime() / RETRACE_TICKS);
}

void VIWaitForRetrace()
{
    if (RW().Running())
    {
        OSLockMutex(&g_retraceMutex);
        const uint32_t start = g_retraceSerial;
        while (g_retraceSerial == start)
            OSWaitCond(&g_retraceCond, &g_retraceMutex);
        OSUnlockMutex(&g_retraceMutex);
        return;
    }
    OSTime now = OSGetTime();
    OSTime next = (now / RETRACE_TICKS + 1) * RETRACE_TICKS;
    OSSleepTicks(next - now);
    uint32_t count = VIGetRetraceCount();
    if (count != g_lastRetraceSeen && !OSHostRunInterruptHere([count] { RaiseRetrace(count); }))
        RaiseRetrace(count);
    g_lastRetraceSeen = count;
}

void VIFlush()
{
    ++g_flips;
    if (g_flipCallback)
        g_flipCallback(g_flips);
    if (g_flipLimit > 0 && g_flips >= static_cast<uint32_t>(g_flipLimit))
        OSReturnToMenu();
}

void VISetBlack(int black)
{
    g_black = black != 0;
}

VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback callback)
{
    VIRetraceCallback previous = g_preRetrace;
    g_preRetrace = callback;
    return previous;
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback)
{
    VIRetraceCallback previous = g_postRetrace;
    g_postRetrace = callback;
    return previous;
}

void VIHostSetFlipLimit(int flips)
{
    g_flipLimit = flips;
}

void VIHostSetFlipCallback(void (*callback)(uint32_t flips))
{
    g_flipCallback = callback;
}

uint32_t VIHostGetFlipCount()
{
    return g_flips;
}

bool VIHostIsBlack()
{
    return g_black;
}

void VIHostSetWideScreen(bool wide)
{
    s_wideScreen = wide;
}

bool VIHostIsWideScreen()
{
    return s_wideScreen;
}

void VIHostSetRetraceWorker(bool on)
{
    if (on == RW().Running())
        return;
    if (on)
    {
        // The count goes on from the clock's, as the retraces without the worker count.
        g_lastRaised = uint32_t(OSHostReadClock() / RETRACE_TICKS);
        RW().Start(RETRACE_TICKS, RaiseRetraceAt);
        return;
    }
    RW().Stop();
}

bool VIHostRetraceWorkerRunning()
{
    return RW().Running();
}

const GXRenderModeObj* VIHostRenderMode()
{
    return &HOST_MODE;
}

const GXRenderModeObj* VIHostConfiguredMode()
{
    return g_isConfigured ? &g_configured : nullptr;
}

void* VIHostNextFrameBuffer()
{
    return g_nextFrameBuffer;
}

void VIHostResetForTest()
{
    VIHostSetRetraceWorker(false);
    g_preRetrace = nullptr;
    g_postRetrace = nullptr;
    g_black = true;
    g_lastRetraceSeen = 0;
    g_lastRaised = 0;
    g_retraceSerial = 0;
    g_isConfigured = false;
    g_nextFrameBuffer = nullptr;
    OSInitMutex(&g_retraceMutex);
    OSInitCond(&g_retraceCond);
}
