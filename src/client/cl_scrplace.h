// The placement of the virtual 640x480 screen on a viewport of real pixels: scales, the title-safe area
// and the offset of the 4:3 sub-screen on a wider display.
#pragma once

struct ScreenPlacement
{
    float scaleVirtualToReal[2]; // real pixels per virtual unit inside the 4:3 area
    float scaleVirtualToFull[2]; // real pixels per virtual unit over the whole viewport
    float scaleRealToVirtual[2]; // the inverse of scaleVirtualToReal
    float virtualViewableMin[2]; // the safe area in virtual units
    float virtualViewableMax[2];
    float realViewportSize[2];
    float realViewableMin[2]; // the safe area in real pixels, from the viewport's origin
    float realViewableMax[2];
    float subScreen[2]; // where the 4:3 area starts inside the viewport, in real pixels
};

// How a coordinate is anchored; the same codes serve both axes. Other codes act as 0.
enum ScreenAlign
{
    SCRPLACE_SUB = 0,         // "subleft", "subtop"
    SCRPLACE_SAFE_MIN = 1,    // "left", "top"
    SCRPLACE_CENTER = 2,      // "center", "middle"
    SCRPLACE_SAFE_MAX = 3,    // "right", "bottom"
    SCRPLACE_FULLSCREEN = 4,  // "fullscreen"
    SCRPLACE_NOSCALE = 5,     // "noscale"
    SCRPLACE_TO640 = 6,       // "alignto640", "alignto480"
    SCRPLACE_CENTER_SAFE = 7, // "center_safearea"
};

// The whole display with the safe area, the whole display without it, and the view of each local
// client (only local client 0 becomes active).
extern ScreenPlacement scrPlaceFull;
extern ScreenPlacement scrPlaceFullUnsafe;
extern ScreenPlacement scrPlaceView[1];
// The HUD's scale for split-screen play; 1 with a single local client.
extern float cg_hudSplitscreenScale;

void ScrPlace_Init();
void ScrPlace_SetupFloatViewport(ScreenPlacement* scrPlace, float x, float y, float width, float height,
                                 float aspect);
void ScrPlace_SetupViewport(ScreenPlacement* scrPlace, int x, int y, int width, int height, float aspect);
void ScrPlace_SetupUnsafeViewport(ScreenPlacement* scrPlace, int x, int y, int width, int height,
                                  float aspect);
float ScrPlace_ApplyX(const ScreenPlacement* scrPlace, float x, int horzAlign);
float ScrPlace_ApplyY(const ScreenPlacement* scrPlace, float y, int vertAlign);
void ScrPlace_ApplyRect(const ScreenPlacement* scrPlace, float* x, float* y, float* w, float* h,
                        int horzAlign, int vertAlign);
void ApplySplitscreenScaling(float* x, float* y, float* w, float* h);
void ScrPlace_SetLegacySplitscreenScaling();
void ScrPlace_SetNormalSplitscreenScaling();
