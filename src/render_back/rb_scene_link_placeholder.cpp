// Least behaviour of the 3-D scene's own entry points while its pieces are built side by side: lists draw
// nothing, lights, cookies and the sun do nothing, the cloud area is kept.
#include "render_back/rb_drawsurfs.h"
#include "render_back/rb_lights.h"
#include "render_back/rb_lit.h"
#include "render_back/rb_shadowcookie.h"
#include "render_back/rb_sun.h"
#include "render_back/render_back.h"

void R_DrawSurfs(GfxCmdBufContext, GfxCmdBufState*, const GfxDrawSurfListInfo*) {}

void RB_SetIdentity() {}

void R_DrawLit(const GfxViewInfo*, GfxCmdBuf*, GfxCmdBuf*, int) {}

void R_DrawDecal(const GfxViewInfo*, GfxCmdBuf*, GfxCmdBuf*) {}

bool R_UpdateMaterialTime(GfxCmdBufSourceState* source, float materialTime)
{
    if (source->materialTime == materialTime)
        return false;
    source->materialTime = materialTime;
    return true;
}


