// What the player's HUD drawers reach in parts built alongside or later: the HUD fade and the paused-HUD
// test, and the menus' pictures, text extents, wrapped text and key-name prompts.
#pragma once

struct dvar_s;
struct Font_s;
struct Material;
struct ScreenPlacement;
struct rectDef_s;

// Paused with the paused screen not showing the HUD.
bool CG_IsHudHidden();
// Alpha 0..1 of a piece brought up at displayStartTime (client ms, 0 = never) that shows for duration ms
// and fades out over its last 700 ms; 1 for ever when the fade dvar is 0.
float CG_FadeHudMenu(int localClientNum, const dvar_s* fadeDvar, int displayStartTime, int duration);

void UI_DrawHandlePic(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, const float* color, Material* material);
int UI_TextHeight(Font_s* font, float scale);
// Text broken into lines that fit the rectangle's width, from (x, y) down; textRect may be null.
void UI_DrawWrappedText(const ScreenPlacement* scrPlace, const char* text, const rectDef_s* rect,
                        Font_s* font, float x, float y, float scale, const float* color, int style,
                        int textAlignMode, rectDef_s* textRect);
// The name of the key holding binding bindNum (0 or 1) of the command, written into keys (256 bytes).
int UI_GetKeyBindingLocalizedString(int localClientNum, const char* command, char* keys, int bindNum);
// The text with its key placeholder filled in.
const char* UI_ReplaceConversionString(const char* sourceString, const char* replaceString);
