// The loader's drawing class on this host: frames and quads are counted for tests and flipped by the video
// interface; nothing is rasterised.
#include "host/loader/wii_simple_draw.h"

#include "host/loader/loader_control.h"
#include "host/vi/vi.h"
#include "host/vi/vi_control.h"

namespace
{
// Stands in for the loader's drawing by counting: captures, quads, ended frames and system
// messages all add to one shared record, which tests read through Loader_ScreenStats and clear
// between cases. Ending a frame also flushes the video interface and waits for its retrace, so
// drawing keeps the display's pace. Screen mode queries are passed on to the video interface.
LoaderScreenStats g_stats;
WiiSimpleDraw::Allocator g_allocator;
bool g_inFrame;
} // namespace

const GXColor WiiSimpleDraw::clrBlack = {0, 0, 0, 255};
const GXColor WiiSimpleDraw::clrWhite = {255, 255, 255, 255};

const LoaderScreenStats& Loader_ScreenStats()
{
    // The reference is to the live counters, so a caller that wants to compare before and after
    // must take a copy.
    return g_stats;
}

void Loader_NoteSysMessage(int error)
{
    ++g_stats.sysMessages;
    g_stats.lastSysMessage = error;
}

void Loader_NoteLoadingRendererStop()
{
    ++g_stats.loadingRendererStops;
}

void Loader_ResetScreenStatsForTest()
{
    g_stats = {};
    // The reset also drops the allocator, so one set earlier must be set again.
    g_allocator = nullptr;
    g_inFrame = false;
}

void WiiSimpleDraw::BeginFrame()
{
    g_inFrame = true;
}

void WiiSimpleDraw::EndFrame()
{
    g_inFrame = false;
    ++g_stats.frames;
    // The flush comes before the wait so that pending video settings can take effect at the
    // retrace being waited for.
    VIFlush();
    VIWaitForRetrace();
}

void WiiSimpleDraw::CaptureFrameBuffer()
{
    ++g_stats.captures;
}

void WiiSimpleDraw::DrawCapturedFrame(float brightness)
{
    ++g_stats.quads;
    g_stats.lastCaptureBrightness = brightness;
}

void WiiSimpleDraw::DrawFullscreenQuad(GXColor color)
{
    ++g_stats.quads;
}

void WiiSimpleDraw::DrawQuad(float x0, float y0, float x1, float y1, GXColor color)
{
    ++g_stats.quads;
}

bool WiiSimpleDraw::IsWideScreen()
{
    return VIHostIsWideScreen();
}

const GXRenderModeObj* WiiSimpleDraw::GetRenderMode()
{
    return VIHostRenderMode();
}

int WiiSimpleDraw::GetScreenWidth()
{
    return 640;
}

int WiiSimpleDraw::GetScreenHeight()
{
    return 480;
}

void WiiSimpleDraw::InitFont() {}

void WiiSimpleDraw::SetAllocator(Allocator allocator)
{
    g_allocator = allocator;
}

WiiSimpleDraw::Allocator WiiSimpleDraw::GetAllocator()
{
    return g_allocator;
}
