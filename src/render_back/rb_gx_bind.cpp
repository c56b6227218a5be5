// What the stages sample and where the pipe draws: texture stages bound with their sampler bytes, the
// lightmap code image, and the render target.
#include "render_back/rb_gx_state.h"

#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_image.h"
#include "render/r_world.h"
#include "render/render.h"
#include "vrx/vrx_tev.h"

#include <cassert>

static_assert(GFX_TEXTURE_STAGE_COUNT == VRX_TEX_MAPS);

namespace
{
const gpuTexture* TextureOf(const GfxImage* image)
{
    return image ? &image->texture : nullptr;
}

// The library's sampler word: wrap s in bits 0-1 and t in 2-3 (1 repeat, 0 clamp), magnification and
// minification bilinear in bits 4 and 5, the mip code in 6-7 (1 nearest level, 2 linear between levels).
// Its word has no anisotropy field, so the "no anisotropy" of the pipe's sampler is what it always loads.
uint8_t SamplerWord(unsigned char samplerState)
{
    uint32_t wrapS = (samplerState & SAMPLER_CLAMP_U) ? GX_CLAMP : GX_REPEAT;
    uint32_t wrapT = (samplerState & SAMPLER_CLAMP_V) ? GX_CLAMP : GX_REPEAT;
    uint32_t bilinear = (samplerState & SAMPLER_FILTER_MASK) != SAMPLER_FILTER_NEAREST;
    // Mip mode 3 does not occur in the data; it samples as the linear mode does.
    uint32_t mipMode = (samplerState & SAMPLER_MIPMAP_MASK) >> SAMPLER_MIPMAP_SHIFT;
    uint32_t mipCode = mipMode <= 1 ? 1 : 2;
    return uint8_t(wrapS | wrapT << 2 | bilinear << 4 | bilinear << 5 | mipCode << 6);
}
} // namespace

void R_SetSampler(GfxCmdBufContext context, unsigned int stage, unsigned char samplerState,
                  const GfxImage* image)
{
    assert(stage < GFX_TEXTURE_STAGE_COUNT);
    GfxCmdBufState* state = context.state;
    const gpuTexture* texture = TextureOf(image);
    if (state->samplerTexture[stage] != texture)
    {
        state->samplerTexture[stage] = texture;
        vrxTexMaps[stage] = const_cast<gpuTexture*>(texture);
        vrxTexMapDirty |= uint8_t(1u << stage);
    }
    unsigned char applied = samplerState;
    if (context.source->forceFilterNearest)
        applied = (applied & ~SAMPLER_FILTER_MASK) | SAMPLER_FILTER_NEAREST;
    if (applied == state->samplerState[stage])
        return;
    vrxTexSampler[stage] = SamplerWord(applied);
    vrxTexMapDirty |= uint8_t(1u << stage);
    state->samplerState[stage] = applied;
}

void R_DisableSampler(GfxCmdBufState* state, unsigned int stage)
{
    assert(stage < GFX_TEXTURE_STAGE_COUNT);
    state->samplerTexture[stage] = nullptr;
    vrxTexMaps[stage] = nullptr;
    vrxTexMapDirty &= uint8_t(~(1u << stage));
}

void R_UnbindImage(GfxCmdBufState* state, const GfxImage* image)
{
    const gpuTexture* texture = TextureOf(image);
    // The configuration may name more maps than the pipe has stages.
    unsigned int stages = vidConfig.maxTextureMaps < unsigned(GFX_TEXTURE_STAGE_COUNT)
                              ? vidConfig.maxTextureMaps
                              : GFX_TEXTURE_STAGE_COUNT;
    for (unsigned int stage = 0; stage < stages; ++stage)
        if (state->samplerTexture[stage] == texture)
            R_DisableSampler(state, stage);
}

void R_SetTexFilter() {}

GfxImage* R_OverrideGrayscaleImage(const dvar_s* dvar)
{
    switch (dvar->current.integer)
    {
    case 0:
        return rgi.blackImage;
    case 2:
        return rgi.whiteImage;
    default:
        return rgi.grayImage;
    }
}

void R_SetLightmap(GfxCmdBufContext context, unsigned int lightmapIndex)
{
    GfxImage* image;
    const GfxWorld* world = rgp.world;
    if (lightmapIndex == LIGHTMAP_NONE)
        image = nullptr;
    else if (!world || world->lightmapCount == 0 || !world->lightmaps)
        image = rgi.whiteImage;
    else if (r_lightMap->current.integer != 1)
        image = R_OverrideGrayscaleImage(r_lightMap);
    else
    {
        assert(int(lightmapIndex) < world->lightmapCount);
        image = world->lightmaps[lightmapIndex];
    }
    context.source->input.codeImages[TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY] = image;
}

void R_SetRenderTarget(GfxCmdBufContext context, GfxRenderTargetId id)
{
    GfxCmdBufState* state = context.state;
    if (id == state->renderTargetId)
        return;
    // No stage may sample the image the pipe is about to draw into.
    if (id < R_RENDERTARGET_COUNT && gfxRenderTargets[id].image)
        R_UnbindImage(state, gfxRenderTargets[id].image);
    state->renderTargetId = id;
    context.source->viewMode = VIEW_MODE_NONE;
    context.source->viewportIsDirty = true;
}
