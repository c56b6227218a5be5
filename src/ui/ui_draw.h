// The menus' drawing services: placed pictures, fills, borders and bevelled frames, text drawn at whole
// pixels or with glow or an edit cursor, text extents in whole virtual units, and text wrapped to an item's
// rectangle. Every one only queues 2-D render commands.
#pragma once

struct Font_s;
struct Material;
struct ScreenPlacement;
struct rectDef_s;

// A negative width or height mirrors the picture along that axis (drawn at the absolute size).
void UI_DrawHandlePic(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, const float* color, Material* material);
// Placed, then turned by angle degrees in physical pixels.
void UI_DrawHandlePicRotated(const ScreenPlacement* scrPlace, float x, float y, float w, float h,
                             int horzAlign, int vertAlign, const float* color, float angle,
                             Material* material);
// The picture cut at the database's loaded fraction of its width.
void UI_DrawLoadBar(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                    int vertAlign, const float* color, Material* material);
// Solid rectangles in the cached white material; nothing while it is not cached.
void UI_FillRect(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                 int vertAlign, const float* color);
void UI_FillRectPhysical(float x, float y, float w, float h, const float* color);
// Borders size units thick inside the rectangle.
void UI_DrawSides(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                  int vertAlign, float size, const float* color);
void UI_DrawTopBottom(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, float size, const float* color);
void UI_DrawRect(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                 int vertAlign, float size, const float* color);
// A bevelled frame: top and left edges in hiColor, bottom and right in loColor, mitred at the corners.
void UI_DrawHighlightRect(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                          int vertAlign, float size, const float* hiColor, const float* loColor);

// Text at (x, y) on the baseline, its position rounded to whole physical pixels (NoSnap: as placed).
void UI_DrawText(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                 float y, int horzAlign, int vertAlign, float scale, const float* color, int style);
void UI_DrawTextNoSnap(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                       float y, int horzAlign, int vertAlign, float scale, const float* color, int style);
void UI_DrawTextWithGlow(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font,
                         float x, float y, int horzAlign, int vertAlign, float scale, const float* color,
                         int style, const float* glowColor, bool subtitle, bool cinematic);
void UI_DrawTextWithCursor(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font,
                           float x, float y, int horzAlign, int vertAlign, float scale, const float* color,
                           int style, int cursorPos, char cursor);
// A virtual extent rounded to the nearest whole unit; scales from menu data may be anything, so the result
// is held to the int range (NaN gives 0) rather than converted out of range.
int UI_RoundedExtent(float value);
// Extents in virtual units, rounded to the nearest whole unit.
int UI_TextWidth(const char* text, int maxChars, Font_s* font, float scale);
int UI_TextHeight(Font_s* font, float scale);
// Text broken into lines that fit the rectangle's width, from (x, y) down, aligned in the rectangle by
// textAlignMode (centred text that needs several lines gets lines of even width); textRect, when not null,
// receives the area the lines cover.
void UI_DrawWrappedText(const ScreenPlacement* scrPlace, const char* text, const rectDef_s* rect,
                        Font_s* font, float x, float y, float scale, const float* color, int style,
                        int textAlignMode, rectDef_s* textRect);
