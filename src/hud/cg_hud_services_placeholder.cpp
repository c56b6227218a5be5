// What the 2-D pass and its neighbours reach in parts built later, with the least behaviour until they
// are built: the drawers draw nothing, a filled rectangle is a stretched white picture, text is measured
// as empty and the queries report nothing to show. Each records its call.
#include "hud/cg_hud_services.h"

#include "core/call_trace.h"
#include "render/render.h"

void UI_FillRectPhysical(float x, float y, float w, float h, const float* color)
{
    R_AddCmdDrawStretchPic(x, y, w, h, 0.0f, 0.0f, 0.0f, 0.0f, color, Material_RegisterHandle("white", 3));
}

void UI_DrawTextWithGlow(const ScreenPlacement*, const char* text, int, Font_s*, float x, float y,
                         int horzAlign, int vertAlign, float scale, const float*, int style, const float*,
                         bool, bool)
{
    COM_TRACE_CALL_ARGS("%s %g %g %i %i %g %i", text, x, y, horzAlign, vertAlign, scale, style);
}
