// The client game's frame and the per-frame services it calls directly, with what the client's screen
// update and viewports reach of it: the view priority, the full-screen view blend and layout, the
// sound-playback tracking and the rumbles.
#pragma once

#include "cgame/cg_public.h" // CG_DrawActiveFrame

void CG_UpdateViewOffset(int localClientNum);
void CG_UpdateThirdPerson(int localClientNum);
void CG_UpdateEntInfo(int localClientNum);
void CG_UpdateIKTiming(int localClientNum);
void DumpAnims(int localClientNum);
void CG_InitView(int localClientNum);

// The local client whose view is drawn.
int CG_GetViewPriority(int localClientNum);
void CG_ClearSoundPlaybackTracking();
void CG_SetFullscreenViewLerp(int localClientNum, bool fullscreen, int duration, int now);
void CG_SetView(int localClientNum, int viewIndex, int activeClientCount);
void CG_StopAllRumbles(int localClientNum);
