// The menus' drawing services with the least behaviour until the menus are built: pictures and text are
// placed and queued (text at whole pixels, without glyph effects), widths come from the
// renderer's text metrics, and wrapped text breaks at the renderer's wrap position, line under line.
#include "ui/ui_draw.h"

#include "client/cl_draw.h"
#include "client/cl_ui.h"
#include "render/r_draw2d.h"
#include "render/render.h"
#include "ui/ui_menus.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// A rounded extent; scales from outside data may be anything, so the result is kept to the int range.
int RoundedExtent(float value)
{
    const float rounded = std::floor(0.5f + value);
    if (!(rounded > -2147483648.0f))
        return INT_MIN;
    if (!(rounded < 2147483648.0f))
        return INT_MAX;
    return static_cast<int>(rounded);
}
} // namespace

void UI_DrawHandlePic(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, const float* color, Material* material)
{
    CL_DrawStretchPic(scrPlace, x, y, w, h, horzAlign, vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, color, material);
}

void UI_DrawText(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                 float y, int horzAlign, int vertAlign, float scale, const float* color, int style)
{
    float xScale = R_NormalizedTextScale(font, scale);
    float yScale = xScale;
    ScrPlace_ApplyRect(scrPlace, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    // Whole pixels, so that text does not shimmer as it moves.
    CL_DrawTextPhysical(text, maxChars, font, std::floor(x + 0.5f), std::floor(y + 0.5f), xScale, yScale,
                        color, style);
}

int UI_TextWidth(const char* text, int maxChars, Font_s* font, float scale)
{
    return RoundedExtent(static_cast<float>(R_TextWidth(text, maxChars, font)) *
                         R_NormalizedTextScale(font, scale));
}

int UI_TextHeight(Font_s* font, float scale)
{
    return RoundedExtent(static_cast<float>(R_TextHeight(font)) * R_NormalizedTextScale(font, scale));
}

void UI_DrawWrappedText(const ScreenPlacement* scrPlace, const char* text, const rectDef_s* rect,
                        Font_s* font, float x, float y, float scale, const float* color, int style,
                        int textAlignMode, rectDef_s* textRect)
{
    (void)textAlignMode;
    const int lineHeight = UI_TextHeight(font, scale);
    const float normScale = R_NormalizedTextScale(font, scale);
    char line[1024];
    float lineY = y;
    for (const char* at = text; *at;)
    {
        int len = R_TextLineWrapPosition(at, static_cast<int>(strlen(at)) + 1, RoundedExtent(rect->w - 0.5f),
                                         font, normScale);
        if (len <= 0)
            len = 1; // a word wider than the rectangle still advances
        if (len > static_cast<int>(sizeof(line)) - 1)
            len = sizeof(line) - 1;
        memcpy(line, at, static_cast<size_t>(len));
        line[len] = 0;
        UI_DrawText(scrPlace, line, 0x7FFFFFFF, font, x, lineY, rect->horzAlign, rect->vertAlign, scale,
                    color, style);
        at += len;
        while (*at == ' ' || *at == '\n')
            ++at;
        lineY += static_cast<float>(lineHeight);
    }
    if (textRect)
        *textRect = {x, y, rect->w, lineY - y, rect->horzAlign, rect->vertAlign};
}
