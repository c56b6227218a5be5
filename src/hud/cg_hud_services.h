// What the 2-D pass, the screen effects, the HUD display timers and the console commands reach in parts
// built later: the HUD's drawers and queries, the flame film, rumbles and the camera lock of the pointer
// controls; and the menus' drawing, text and HUD menus.
#pragma once

#include "ui/ui_draw.h"     // the menus' pictures and text
#include "ui/ui_localize.h" // UI_SafeTranslateString
#include "ui/ui_menus.h"    // Menu_PaintAll, Menus_HideByName

struct cg_s;
struct playerState_s;

// The HUD's drawers of the 2-D pass.
void CG_DrawNightVisionOverlay(int localClientNum);
void CG_DrawFlashDamage(const cg_s* cgameGlob);
void CG_DrawBanzaiIndicators(int localClientNum);
void CG_DrawDamageDirectionIndicators(int localClientNum);
void CG_ScanForPlayersInView(int localClientNum);
void CG_DrawCrosshair(int localClientNum);
void CG_DrawCrosshair_Buddy(int localClientNum);
void CG_DrawGrenadeIndicators(int localClientNum);
void CG_Draw2dHudElems(int localClientNum, int foreground);
void CG_DrawFPS();
void CG_DrawCrosshairNames(int localClientNum);
void CG_DrawFriendlyNames(int localClientNum);
// Where the crosshair sits, in virtual units.
void CG_CalcCrosshairPosition(const cg_s* cgameGlob, float* x, float* y);

// The HUD's queries.
bool CG_IsViewHiding2DElements(int localClientNum);
bool CG_Flashbanged(int localClientNum);
float CG_CalcPlayerHealth(const playerState_s* ps);
bool CG_CheckPlayerForLowAmmo(const cg_s* cgameGlob);
bool CG_CheckPlayerForLowClip(const cg_s* cgameGlob);

// Effects, rumbles and the pointer's camera lock.
void CG_SetupFlameFX(int localClientNum, int on);
void CG_PlayRumbleOnClient(int localClientNum, const char* rumbleName);
void IN_CameraLockToggle();
