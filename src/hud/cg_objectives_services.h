// The menus' drawing services the objectives list and the compass objectives use beyond those the menus
// already give: a filled rectangle at placed coordinates and text placed without rounding to pixels.
#pragma once

struct Font_s;
struct ScreenPlacement;

void UI_FillRect(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                 int vertAlign, const float* color);
void UI_DrawTextNoSnap(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                       float y, int horzAlign, int vertAlign, float scale, const float* color, int style);
