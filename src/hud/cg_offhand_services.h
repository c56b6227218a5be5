// What the offhand HUD calls of the HUD fade and the menus' drawing, built beside it.
#pragma once

struct Material;
struct ScreenPlacement;
struct dvar_s;

extern const dvar_s* hud_fade_offhand;
// Paused with the paused screen not showing the HUD.
bool CG_IsHudHidden();
// Alpha 0..1 of a piece brought up at displayStartTime (client ms, 0 = never) that shows for duration ms and
// fades out over its last 700 ms; 1 for ever when the fade dvar is 0.
float CG_FadeHudMenu(int localClientNum, const dvar_s* fadeDvar, int displayStartTime, int duration);
// A placed, untransformed textured quad.
void UI_DrawHandlePic(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, const float* color, Material* material);
