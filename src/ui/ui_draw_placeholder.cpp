// Wrapped item text with the least behaviour until the item painter is built: it breaks at the renderer's
// wrap position and draws line under line.
#include "ui/ui_draw.h"

#include "render/r_font.h"
#include "ui/ui_menus.h"

#include <cstring>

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
        int len = R_TextLineWrapPosition(at, static_cast<int>(strlen(at)) + 1,
                                         UI_RoundedExtent(rect->w - 0.5f), font, normScale);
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
