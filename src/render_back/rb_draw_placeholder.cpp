// Least behaviour until the back end draws 2-D: a sampler binds its image to the texture map for the next
// push of the stages, the quad batch's brackets and the stretch pic are recorded.
#include "render_back/rb_draw.h"

#include "core/call_trace.h"
#include "database/xasset.h"
#include "vrx/vrx_tev.h"

void R_SetSampler(GfxCmdBufContext, unsigned int index, unsigned char samplerState, const GfxImage* image)
{
    if (index >= VRX_TEX_MAPS)
        return;
    vrxTexSampler[index] = samplerState;
    vrxTexMaps[index] = image ? const_cast<gpuTexture*>(&image->texture) : nullptr;
    vrxTexMapDirty |= uint8_t(1u << index);
}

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
