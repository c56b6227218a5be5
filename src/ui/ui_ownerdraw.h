// The menus' owner-draw entry and the UI's own owner draws, drawn in an item's text rectangle.
#pragma once

#include "ui/ui_menus.h"

struct Font_s;
struct Material;

// The menus' owner-draw entry: the client game's ids once it runs, then the menus' own ids.
void UI_OwnerDraw(int localClientNum, float x, float y, float w, float h, int horzAlign, int vertAlign,
                  float text_x, float text_y, int ownerDraw, int ownerDrawFlags, int align, float special,
                  Font_s* font, float scale, float* color, Material* material, int textStyle,
                  rectDef_s parentRect, int textAlignMode);

void UI_DrawKeyBindStatus(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                          const float* color, int textStyle);
void UI_DrawSaveGameShot(int localClientNum, const rectDef_s* rect, float scale, const float* color);
void UI_DrawLoggedInUser(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                         const float* color, int textStyle);
void UI_DrawReservedSlots(int localClientNum, const rectDef_s* rect, Font_s* font, const float* color,
                          float scale, int textStyle);
void UI_DrawLoggedInUserName(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                             const float* color, int textStyle);
void UI_DrawGameTypeOnMapName(int localClientNum, const rectDef_s* rect, Font_s* font, const float* color,
                              float scale, int textStyle);
void UI_DrawDifficultyInfo(int localClientNum, const rectDef_s* rect, Font_s* font, float scale,
                           const float* color, int textStyle);
void UI_DrawDifficultyIcon(int localClientNum, const rectDef_s* rect, const float* color);
