// The loader's drawing class for screens drawn outside the game's renderer: full-screen quads, the
// captured frame, two colours, and the allocator it draws its work memory from. The module supplies
// Alloc, Init and Done and their static data.
#pragma once

#include "host/gx/gx.h"

class WiiSimpleDraw
{
  public:
    typedef void* (*Allocator)(unsigned long size);

    // The module's.
    static void* Alloc(unsigned long size);
    static void Init();
    static void Done();
    static int nested;
    static unsigned long allocTotalBytes;
    static bool pmemAllocInited;
    static const char* pmemAllocName;

    // The loader's.
    static void BeginFrame();
    static void EndFrame();
    static void CaptureFrameBuffer();
    // The captured frame over the whole screen, its colour scaled by brightness (0 to 1).
    static void DrawCapturedFrame(float brightness);
    static void DrawFullscreenQuad(GXColor color);
    // A quad in centred coordinates: x from -width/2 to width/2, y from -height/2 to height/2.
    static void DrawQuad(float x0, float y0, float x1, float y1, GXColor color);
    static int GetScreenWidth();
    static int GetScreenHeight();
    static bool IsWideScreen();
    static const GXRenderModeObj* GetRenderMode();
    static void InitFont();
    static void SetAllocator(Allocator allocator);
    static Allocator GetAllocator();

    static const GXColor clrBlack;
    static const GXColor clrWhite;
};
