// The back end's inputs with the least behaviour until the back end draws scenes: the draw method
// chooses only how the scene would be drawn, the code inputs and render targets are plain records, and
// the choice is recorded.
#include "render_back/rb_inputs.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_dvars.h"

GfxDrawMethod gfxDrawMethod;
GfxCmdBufInput gfxCmdBufInput;
GfxRenderTarget gfxRenderTargets[R_RENDERTARGET_COUNT];
SunFlareDynamic sunFlareArray[GFX_SUN_FLARE_VIEW_COUNT];

void R_InitDrawMethod()
{
    COM_TRACE_CALL();
    if (r_fullbright->current.enabled)
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_FULLBRIGHT;
    else if (r_debugShader->current.integer != 0)
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_DEBUGSHADER;
    else
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_STANDARD;
    gfxDrawMethod.emissiveTechType = TECHNIQUE_EMISSIVE;
}
