// The 3-D passes with their least behaviour until the back end draws scenes: a view is recorded and not
// drawn; the closing pass runs every view's own command list.
#include "render_back/rb_scene.h"

#include "core/call_trace.h"
#include "render/r_backend_data.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_inputs.h"
#include "render_back/render_back.h"

void RB_Draw3DInternal(const GfxViewInfo*)
{
    COM_TRACE_CALL();
}

void RB_Draw3DCommon()
{
    if (gfxDrawMethod.drawScene == GFX_DRAW_SCENE_NONE)
        return;
    for (unsigned int i = 0; i < backEndData->viewInfoCount; ++i)
        if (const uint8_t* cmds = backEndData->viewInfo[i].cmds)
            RB_ExecuteRenderCommandsLoop(cmds);
}
