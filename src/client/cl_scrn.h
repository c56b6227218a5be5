// The screen update: what each connection state draws, the logo, the movies and the frame-rate meter.
#pragma once

#include "cgame/cg_public.h" // DemoType

#include <atomic>

// Set by SCR_Init; nothing is drawn before.
extern int scr_initialized;
// Whether the playing movie may be stopped early.
extern bool cin_skippable;

void SCR_Init();
// A second caller, on another thread or nested, yields its thread and returns.
void SCR_UpdateScreen();
void SCR_UpdateFrame();
void SCR_DrawScreenField(int localClientNum, int refreshedUI);
// Whether the client game drew this frame.
bool CL_CGameRendering(int localClientNum);
void CL_DrawScreen(int localClientNum);
void SCR_ClearScreen();
void SCR_UpdateRumble();
float CL_GetMenuBlurRadius(int localClientNum);
void CL_UpdateSound();
void SCR_DrawSmallStringExt(int x, int y, const char* string, const float* setColor);
void SCR_ShowFPS();
DemoType CL_GetDemoType();
void SCR_DrawDemoRecording();
void SCR_UpdateLoadScreen();

// ---- movies -------------------------------------------------------------------------------------------

// The attract-mode playlist keeps at most this many names of at most 31 characters.
constexpr int CIN_PLAYLIST_MAX_NAMES = 8;
constexpr int CIN_PLAYLIST_NAME_CHARS = 32;
struct CinPlaylist
{
    int count;
    char names[CIN_PLAYLIST_MAX_NAMES][CIN_PLAYLIST_NAME_CHARS];
};
// The names of a playlist's text: its first token is a count (ignored), every further one a name; names
// past the eighth are not kept and longer ones are cut to 31 characters.
void CIN_ParsePlaylist(const char* text, CinPlaylist* playlist);

bool CIN_PlayCinematic(int localClientNum, const char* name, int flags);
bool CIN_PlayUICinematic(int localClientNum, const char* name, int flags);
void SCR_DrawCinematic(int localClientNum);
void SCR_StopCinematic(int localClientNum);
void CIN_PlayAttractModeMovie();
void CL_PlayCinematic_f();
void CL_PlayUnskippableCinematic_f();
void CL_PlayUICinematic_f();

// ---- logo ---------------------------------------------------------------------------------------------

void CL_PlayLogo_f();
void CL_DrawLogo(int localClientNum);
void CL_StopLogo(int localClientNum);
void CL_StopLogoOrCinematic(int localClientNum);

#ifdef BRANDVELL_TEST_HOOKS
// Tests of the screen update stand a frame of their own in for the client game's (unset: the real one).
extern bool (*cg_drawActiveFrameHook)(int localClientNum, int serverTime, int renderScreen);
#endif
