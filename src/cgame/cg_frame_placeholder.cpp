// The client game's frame and view services with the least behaviour until the client game is built: its
// frame draws nothing, the view priority is the asking client, and nothing tracks sounds or rumbles.
#include "cgame/cg_frame.h"

#ifdef BRANDVELL_TEST_HOOKS
bool (*cg_drawActiveFrameHook)(int localClientNum, int serverTime, int renderScreen);
int cg_stopAllRumblesCount;
#endif

bool CG_DrawActiveFrame(int localClientNum, int serverTime, DemoType demoType, CubemapShot cubemapShot,
                        int cubemapSize, int renderScreen)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (cg_drawActiveFrameHook)
        return cg_drawActiveFrameHook(localClientNum, serverTime, renderScreen);
#endif
    return false;
}

int CG_GetViewPriority(int localClientNum)
{
    return localClientNum;
}

void CG_ClearSoundPlaybackTracking() {}

void CG_SetFullscreenViewLerp(int localClientNum, bool fullscreen, int duration, int now) {}

void CG_SetView(int localClientNum, int viewIndex, int activeClientCount) {}

void CG_StopAllRumbles(int localClientNum)
{
#ifdef BRANDVELL_TEST_HOOKS
    ++cg_stopAllRumblesCount;
#endif
}
