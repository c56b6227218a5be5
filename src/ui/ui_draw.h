// The menus' drawing services the HUD's owner draws use: placed pictures and text, text extents in
// virtual units, and text wrapped to an item's rectangle.
#pragma once

struct Font_s;
struct Material;
struct ScreenPlacement;
struct rectDef_s;

void UI_DrawHandlePic(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, const float* color, Material* material);
void UI_DrawText(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                 float y, int horzAlign, int vertAlign, float scale, const float* color, int style);
int UI_TextWidth(const char* text, int maxChars, Font_s* font, float scale);
int UI_TextHeight(Font_s* font, float scale);
// Text broken into lines that fit the rectangle's width, from (x, y) down; textRect may be null.
void UI_DrawWrappedText(const ScreenPlacement* scrPlace, const char* text, const rectDef_s* rect,
                        Font_s* font, float x, float y, float scale, const float* color, int style,
                        int textAlignMode, rectDef_s* textRect);
