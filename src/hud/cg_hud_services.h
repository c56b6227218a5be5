// What the 2-D pass, the screen effects, the HUD display timers and the console commands reach in parts
// built later: the HUD's drawers and queries, menu drawing and text, the flame film, rumbles and the
// camera lock of the pointer controls.
#pragma once

struct cg_s;
struct Font_s;
struct ScreenPlacement;
struct UiContext;
struct playerState_s;

// Menus and their text.
void UI_FillRectPhysical(float x, float y, float w, float h, const float* color);
void UI_DrawText(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                 float y, int horzAlign, int vertAlign, float scale, const float* color, int style);
void UI_DrawTextWithGlow(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font,
                         float x, float y, int horzAlign, int vertAlign, float scale, const float* color,
                         int style, const float* glowColor, bool subtitle, bool cinematic);
int UI_TextWidth(const char* text, int maxChars, Font_s* font, float scale);
const char* UI_SafeTranslateString(const char* reference);
void Menu_PaintAll(UiContext* dc);
void Menus_HideByName(UiContext* dc, const char* name);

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
