// The lit world techniques' object set-up: texture layers, lightmap, dynamic lights, shadow cookie,
// sub-layer scroll and fade, rebuilt whole for every batch.
#include "render_back/rb_tech_world.h"

#include "database/xasset.h"
#include "render/r_light_grid.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_tech_light.h"
#include "render_back/rb_tech_tev.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_mat43.h"
#include "vrx/vrx_tev.h"

namespace
{
constexpr int TEXTURE_SRC_CODE_SHADOWCOOKIE = 18;
constexpr int CONST_SRC_CODE_FADE = 19; // first component: the surface's fade
// Bilinear, linear between mip levels, repeating.
constexpr unsigned char LIGHTMAP_SAMPLER_STATE = 0x12;
// Bilinear, no mips, clamped: the cookie's border must not repeat across the world.
constexpr unsigned char SHADOWCOOKIE_SAMPLER_STATE = 0x62;

// The lightmap on map `lm`, sampled through the mesh's texture coordinate nLayers on channel 1 (the
// dynamic lights). Without dynamic lights the layers in PREV are multiplied by the lightmap. With them the
// layers wait in REG0: the first stage halves lightmap + light so that a sum above 1 is not clamped, the
// second multiplies it by the layers and doubles it back.
void LightmapStages(const GfxCmdBufContext& context, int lm, int nLayers, const GfxImage* lightmap,
                    bool dlights)
{
    R_SetSampler(context, unsigned(lm), LIGHTMAP_SAMPLER_STATE, lightmap);
    const uint32_t lmCoord = vrxSetTexCoordIdent(GX_TG_TEX0 + uint32_t(nLayers));
    vrxBeginTevStage();
    vrxSelectTex(uint32_t(lm), lmCoord, VRX_COLOR1A1);
    if (!dlights)
    {
        SetTevColorStage(GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GFX_TEV_DEST_PREV);
        SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, GFX_TEV_DEST_PREV);
        vrxEndTevStage();
        return;
    }
    SetTevColorStage(GX_CC_RASC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GFX_TEV_DEST_PREV, GX_CS_DIVIDE_2);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0, GFX_TEV_DEST_PREV);
    vrxEndTevStage();

    vrxBeginTevStage();
    vrxSelectTex(uint32_t(lm), lmCoord, VRX_COLOR1A1);
    SetTevColorStage(GX_CC_ZERO, GX_CC_CPREV, GX_CC_C0, GX_CC_ZERO, GFX_TEV_DEST_PREV, GX_CS_SCALE_2);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, GFX_TEV_DEST_PREV);
    vrxEndTevStage();
}

// The cookie on map `map`, projected from the vertex position through the shadow lookup matrix.
void ShadowCookieStage(const GfxCmdBufContext& context, int map, const GfxImage* cookie)
{
    R_SetSampler(context, unsigned(map), SHADOWCOOKIE_SAMPLER_STATE, cookie);
    const GfxMatrix& m = context.source->shadowLookupMatrix;
    Mat43 lookup;
    for (int c = 0; c < 4; ++c)
    {
        lookup.x[c] = m.m[0][c];
        lookup.y[c] = m.m[1][c];
        lookup.z[c] = m.m[2][c];
        lookup.w[c] = m.m[3][c];
    }
    vrxBeginTevStage();
    const uint32_t coord = vrxSetTexCoord2x4(GX_TG_POS, vrxLoadTexMatrix(lookup));
    vrxSelectTex(uint32_t(map), coord, VRX_COLOR0A0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GFX_TEV_DEST_PREV);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, GFX_TEV_DEST_PREV);
    vrxEndTevStage();
}

// Channel 0: the vertex colour, unlit. Channel 1: white lit by the dynamic lights alone (black ambient).
void WorldChannels(GfxCmdBufSourceState* source, bool dlights)
{
    vrxSetNumChans(2);
    vrxSetChanMaterialVertex(0);
    vrxSetChanMaterialColor(1, GXColor{255, 255, 255, 255});
    vrxSetChanAmbientColor(0, GXColor{0, 0, 0, 0});
    vrxSetChanAmbientColor(1, GXColor{0, 0, 0, 0});
    const unsigned int mask = dlights ? SetDLights(source, 0) : 0;
    vrxSetChanControl(0, 0, 0, GX_DF_NONE, GX_AF_NONE);
    vrxSetChanControl(1, mask != 0, mask, mask ? GX_DF_CLAMP : GX_DF_NONE, mask ? GX_AF_SPOT : GX_AF_NONE);
}
} // namespace

template <int nLayers, int vertColor, int fade, int unused, int sublayerScroll>
bool techLitWorld<nLayers, vertColor, fade, unused, sublayerScroll>::ObjSetup(const GfxCmdBufContext& context,
                                                                              const GfxMatrix* worldMat, int)
{
    static_assert(nLayers >= 1 && nLayers <= 3);
    static_assert(!vertColor || nLayers == 1, "the vertex-coloured base is built for one layer only");
    static_assert(unused == 0);

    GfxCmdBufSourceState* source = context.source;
    const int textureCount = context.state->material->textureCount;
    const int flags = context.state->technique->flags;
    const GfxImage* lightmap = source->input.codeImages[TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY];
    // The lightmap follows the material's textures and the cookie the lightmap; a map past the pipe's
    // last is left out rather than bound.
    const int lm = textureCount;
    const bool lightmapStages = lightmap && lm < VRX_TEX_MAPS;
    const bool dlights = source->dlightsEnabled != 0;
    // The layers wait in REG0 only for the lightmap stages that read them there; without those stages
    // they go straight to the output, so that the surface still shows its layers.
    const GfxTevDstArg out = dlights && lightmapStages ? GFX_TEV_DEST_REG0 : GFX_TEV_DEST_PREV;

    R_SetObjectFog(true);
    vrxClearGP();
    set_worldmat(source, worldMat);

    int texmap = 0;
    SetInitialTextureLayerStates(texmap, nLayers, flags, vertColor != 0, false, 0.0f, false, out);
    if constexpr (nLayers > 1)
        SetAdditionalTextureLayerStates(texmap, nLayers, flags, out);

    if (lightmapStages)
    {
        LightmapStages(context, lm, nLayers, lightmap, dlights);
        const GfxImage* cookie = source->input.codeImages[TEXTURE_SRC_CODE_SHADOWCOOKIE];
        if (source->receiveShadow && cookie && lm + 1 < VRX_TEX_MAPS)
            ShadowCookieStage(context, lm + 1, cookie);
    }
    if constexpr (sublayerScroll != 0)
        SetSublayerScrollStates(&context);
    if constexpr (fade != 0)
        SetFadeStage(source->input.consts[CONST_SRC_CODE_FADE][0]);

    // Channel 0 is programmed here without the light grid: the next lit model must reload its lights.
    lastLightSettingIndex = -1;
    WorldChannels(source, dlights);
    return true;
}

template struct techLitWorld<1, 0, 1, 0, 1>;
template struct techLitWorld<1, 0, 1, 0, 0>;
template struct techLitWorld<1, 0, 0, 0, 1>;
template struct techLitWorld<1, 0, 0, 0, 0>;
template struct techLitWorld<1, 1, 1, 0, 1>;
template struct techLitWorld<1, 1, 1, 0, 0>;
template struct techLitWorld<1, 1, 0, 0, 1>;
template struct techLitWorld<1, 1, 0, 0, 0>;
template struct techLitWorld<2, 0, 1, 0, 0>;
template struct techLitWorld<2, 0, 0, 0, 0>;
template struct techLitWorld<3, 0, 1, 0, 0>;
template struct techLitWorld<3, 0, 0, 0, 0>;
