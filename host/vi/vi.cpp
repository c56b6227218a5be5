// The video interface: a 60 Hz retrace driven by the host clock, and frame flips counted for the
// host's frame limit.
#include "host/vi/vi.h"
#include "host/vi/vi_control.h"

#include "host/os/os.h"

namespace
{
constexpr int64_t RETRACE_TICKS = OS_TIMER_CLOCK / 60;
VIRetraceCallback g_postRetrace;
uint32_t g_flips;
int g_flipLimit;
bool g_black = true;
uint32_t g_lastRetraceSeen;
void (*g_flipCallback)(uint32_t flips);
} // namespace

void VIInit() {}

uint32_t VIGetRetraceCount()
{
    return static_cast<uint32_t>(OSGetTime() / RETRACE_TICKS);
}

void VIWaitForRetrace()
{
    OSTime now = OSGetTime();
    OSTime next = (now / RETRACE_TICKS + 1) * RETRACE_TICKS;
    OSSleepTicks(next - now);
    uint32_t count = VIGetRetraceCount();
    if (g_postRetrace && count != g_lastRetraceSeen)
        g_postRetrace(count);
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

namespace
{
bool s_wideScreen;
} // namespace

void VIHostSetWideScreen(bool wide)
{
    s_wideScreen = wide;
}

bool VIHostIsWideScreen()
{
    return s_wideScreen;
}
