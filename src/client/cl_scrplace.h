// Where the view sits on the screen, for the code that converts virtual 640x480 sizes to clip units.
#pragma once

struct ScreenPlacement
{
    float scaleVirtualToReal[2];
    float realViewportSize[2];
};

// One per local client; only local client 0 becomes active.
extern ScreenPlacement scrPlaceView[1];
// The HUD's scale for split-screen play; 1 with a single local client.
extern float cg_hudSplitscreenScale;

// Maps a rectangle from virtual 640x480 units to real pixels by the alignment codes (5: unchanged
// apart from the split-screen scale).
void ScrPlace_ApplyRect(const ScreenPlacement* scrPlace, float* x, float* y, float* w, float* h,
                        int horzAlign, int vertAlign);
// The placement of a viewport in real pixels.
void ScrPlace_SetupViewport(ScreenPlacement* scrPlace, int x, int y, int width, int height, float aspect);
