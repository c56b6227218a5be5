// What the client's screen update and viewports reach of the client game: its frame, the view priority,
// the full-screen view blend and layout, the sound-playback tracking and the rumbles.
#pragma once

#include "client/cl_scrn.h" // DemoType

enum CubemapShot
{
    CUBEMAPSHOT_NONE = 0,
};

// Runs the client game's frame; whether it drew.
bool CG_DrawActiveFrame(int localClientNum, int serverTime, DemoType demoType, CubemapShot cubemapShot,
                        int cubemapSize, int renderScreen);
// The local client whose view is drawn.
int CG_GetViewPriority(int localClientNum);
void CG_ClearSoundPlaybackTracking();
void CG_SetFullscreenViewLerp(int localClientNum, bool fullscreen, int duration, int now);
void CG_SetView(int localClientNum, int viewIndex, int activeClientCount);
void CG_StopAllRumbles(int localClientNum);

#ifdef BRANDVELL_TEST_HOOKS
// Until the client game's frame is built, tests decide what it draws (nothing when unset).
extern bool (*cg_drawActiveFrameHook)(int localClientNum, int serverTime, int renderScreen);
extern int cg_stopAllRumblesCount;
#endif
