// The client game's view services with the least behaviour until they are built: the view priority is
// the asking client, and nothing tracks sounds or lays out split views.
#include "cgame/cg_frame.h"

int CG_GetViewPriority(int localClientNum)
{
    return localClientNum;
}

void CG_ClearSoundPlaybackTracking() {}

void CG_SetFullscreenViewLerp(int localClientNum, bool fullscreen, int duration, int now) {}

void CG_SetView(int localClientNum, int viewIndex, int activeClientCount) {}
