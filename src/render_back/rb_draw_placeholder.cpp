// Least behaviour until the back end draws 2-D: the quad batch's brackets and the stretch pic are recorded.
#include "render_back/rb_draw.h"

#include "core/call_trace.h"
#include "database/xasset.h"

bool isDrawing2D;

void Init2DQuadRender()
{
    COM_TRACE_CALL();
    isDrawing2D = true;
}

void Finish2DQuadRender()
{
    COM_TRACE_CALL();
    isDrawing2D = false;
}

void RB_DrawStretchPic(const Material* material, float x, float y, float w, float h, float s0, float t0,
                       float s1, float t1, unsigned int color, GfxPrimStatsTarget)
{
    COM_TRACE_CALL_ARGS("%s %g %g %g %g %g %g %g %g %08x",
                        material && material->info.name ? material->info.name : "", double(x), double(y),
                        double(w), double(h), double(s0), double(t0), double(s1), double(t1), color);
}
