// Least behaviour of the 3-D scene's own entry points while its pieces are built side by side: every
// tessellator consumes one surface, lights, cookies and the sun do nothing, the cloud area is kept.
#include "render_back/rb_lights.h"
#include "render_back/rb_shadowcookie.h"
#include "render_back/rb_sun.h"
#include "render_back/rb_tess_lists.h"
#include "render_back/render_back.h"

namespace
{
unsigned int ConsumeOne(const GfxDrawSurfListArgs*, GfxCmdBufContext)
{
    return 1;
}
} // namespace

const GfxDrawSurfTessFunc rb_tessTable[SF_NUM_SURFACE_TYPES] = {
    ConsumeOne, ConsumeOne, ConsumeOne, ConsumeOne, ConsumeOne, ConsumeOne,
    ConsumeOne, ConsumeOne, ConsumeOne, ConsumeOne, ConsumeOne, ConsumeOne};

void R_SetDrawSurfsShadowableLight(GfxCmdBufSourceState*, const GfxDrawSurfListInfo*) {}

void RB_DrawShadowCookies(const GfxViewInfo*) {}

void RB_SetShadowParams(GfxCmdBufSourceState*) {}

void RB_DrawSunPostEffects(int, float) {}

void RB_DrawSun(int) {}

float* R_GetCloudArea()
{
    return rb_cloudArea;
}
