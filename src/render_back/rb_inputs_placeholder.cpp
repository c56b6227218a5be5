// The back end's inputs with the least behaviour until the back end draws scenes: the draw method
// chooses only how the scene would be drawn, a view's technique table is left to the back end, and the
// calls are recorded.
#include "render_back/rb_state.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_dvars.h"

GfxDrawMethod gfxDrawMethod;

void R_InitDrawMethod()
{
    COM_TRACE_CALL();
    if (r_fullbright->current.enabled)
    {
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_FULLBRIGHT;
        gfxDrawMethod.baseTechType = TECHNIQUE_UNLIT;
        gfxDrawMethod.emissiveTechType = TECHNIQUE_UNLIT;
    }
    else
    {
        // The debug shader's own technique comes with the back end's technique tables.
        gfxDrawMethod.drawScene =
            r_debugShader->current.integer != 0 ? GFX_DRAW_SCENE_DEBUGSHADER : GFX_DRAW_SCENE_STANDARD;
        gfxDrawMethod.baseTechType = TECHNIQUE_LIT;
        gfxDrawMethod.emissiveTechType = TECHNIQUE_EMISSIVE;
    }
}

void R_UpdateDrawMethod(GfxBackEndData*, const GfxViewInfo*)
{
    COM_TRACE_CALL();
}
