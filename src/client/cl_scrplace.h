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
