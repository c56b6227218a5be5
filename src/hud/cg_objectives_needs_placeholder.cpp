// The menus' filled rectangle and unrounded text with the least behaviour until the menus are built: the
// rectangle is placed and drawn as a stretched white picture, the text placed and queued as it is.
#include "hud/cg_objectives_services.h"

#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "render/r_draw2d.h"
#include "render/render.h"

void UI_FillRect(const ScreenPlacement* scrPlace, float x, float y, float w, float h, int horzAlign,
                 int vertAlign, const float* color)
{
    ScrPlace_ApplyRect(scrPlace, &x, &y, &w, &h, horzAlign, vertAlign);
    R_AddCmdDrawStretchPic(x, y, w, h, 0.0f, 0.0f, 0.0f, 0.0f, color, Material_RegisterHandle("white", 3));
}

void UI_DrawTextNoSnap(const ScreenPlacement* scrPlace, const char* text, int maxChars, Font_s* font, float x,
                       float y, int horzAlign, int vertAlign, float scale, const float* color, int style)
{
    float xScale = R_NormalizedTextScale(font, scale);
    float yScale = xScale;
    ScrPlace_ApplyRect(scrPlace, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    CL_DrawTextPhysical(text, maxChars, font, x, y, xScale, yScale, color, style);
}
