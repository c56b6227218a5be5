// Shadowable lights: a list's light loaded into the source state's code constants and images for the
// technique set-ups, and the world's light at a point, which on this console is always the sun's.
#include "render_back/rb_lights.h"

#include "core/com_config.h"
#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_world.h"
#include "render_back/rb_codematrix.h"
#include "render_back/render_back.h"

#include <cassert>
#include <iterator>
#include <type_traits>

static_assert(std::extent_v<decltype(GfxViewInfo::shadowableLights)> <=
              32 * std::extent_v<decltype(GfxBackEndData::shadowableLightHasShadowMap)>);

namespace
{
// The attenuation image's width and the definition's lookup start are in 512ths of the falloff texture.
constexpr float FALLOFF_TEXELS = 512.0f;

// The share of the sun in lighting at a point when the grid reports no primary light of its own.
constexpr float SUN_WEIGHT_WITHOUT_GRID = 128.0f;

bool HasShadowMapBit(const GfxBackEndData* data, unsigned int index)
{
    return (data->shadowableLightHasShadowMap[index / 32] >> (index % 32)) & 1;
}

void LoadShadowLookupMatrix(GfxCmdBufSourceState* source, unsigned int index, const GfxMatrix* matrix)
{
    if (source->shadowableLightForShadowLookupMatrix == index)
        return;
    source->shadowableLightForShadowLookupMatrix = index;
    R_SetShadowLookupMatrix(source, matrix);
}

unsigned char LightingByte(float value)
{
    // Written so that a value that is not a number gives 0 rather than an undefined conversion.
    if (!(value > 0.0f))
        return 0;
    return value < 255.0f ? static_cast<unsigned char>(value) : 255;
}
} // namespace

void R_SetDrawSurfsShadowableLight(GfxCmdBufSourceState* source, const GfxDrawSurfListInfo* info)
{
    const GfxLight* light = info->light;
    if (!light)
        return;
    const unsigned int index = R_GetShadowableLightIndex(source->input.data, info->viewInfo, light);
    if (index)
        R_SetShadowableLight(source, index, info->viewInfo);
    else
        R_SetLightProperties(source, light, light->def, LIGHT_HAS_NO_SHADOWMAP, 0.0f);
}

unsigned int R_GetShadowableLightIndex(const GfxBackEndData* data, const GfxViewInfo* viewInfo,
                                       const GfxLight* light)
{
    if (!light->canUseShadowMap)
        return 0;
    // The count comes from the level's world record: a slot past the view's shadowable lights (and so past
    // the shadow-map bits) has no light to load.
    const unsigned int index = comWorld.primaryLightCount;
    if (index >= std::size(viewInfo->shadowableLights))
        return 0;
    return HasShadowMapBit(data, index) ? index : 0;
}

void R_SetShadowableLight(GfxCmdBufSourceState* source, unsigned int shadowableLightIndex,
                          const GfxViewInfo* viewInfo)
{
    if (source->shadowableLightIndex == shadowableLightIndex)
        return;
    source->shadowableLightIndex = shadowableLightIndex;
    if (!shadowableLightIndex)
        return;
    assert(shadowableLightIndex < std::size(viewInfo->shadowableLights));
    const GfxLight* light = &viewInfo->shadowableLights[shadowableLightIndex];
    if (light->type == GFX_LIGHT_TYPE_DIR)
    {
        LoadShadowLookupMatrix(source, shadowableLightIndex, &viewInfo->sunShadow.lookupMatrix);
        return;
    }

    const GfxLightDef* def = light->def;
    const float falloffScale = float(unsigned(def->attenuation.image->width)) / FALLOFF_TEXELS;
    const float falloffShift = float(def->lmapLookupStart) / FALLOFF_TEXELS;
    R_SetCodeConstantIfChanged(source, CONST_SRC_CODE_LIGHT_FALLOFF_PLACEMENT, falloffScale, 0.0f, falloffShift,
                          0.0f);

    if (!HasShadowMapBit(source->input.data, shadowableLightIndex))
    {
        R_SetLightProperties(source, light, def, LIGHT_HAS_NO_SHADOWMAP, 0.0f);
        return;
    }
    // Only the front end's spot shadows set a light's bit, each with a slot of its own.
    assert(light->spotShadowIndex < std::size(viewInfo->spotShadows));
    const GfxSpotShadow* spotShadow = &viewInfo->spotShadows[light->spotShadowIndex];
    LoadShadowLookupMatrix(source, shadowableLightIndex, &spotShadow->lookupMatrix);
    source->input.codeImages[TEXTURE_SRC_CODE_SHADOWMAP_SPOT] = const_cast<GfxImage*>(spotShadow->image);
    const float* adjust = spotShadow->pixelAdjust;
    R_SetCodeConstantIfChanged(source, CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST, adjust[0], adjust[1], adjust[2],
                          adjust[3]);
    R_SetLightProperties(source, light, def, LIGHT_HAS_SHADOWMAP, spotShadow->fade);
}

void R_SetLightProperties(GfxCmdBufSourceState* source, const GfxLight* light, const GfxLightDef* def,
                          LightHasShadowMap hasShadowMap, float spotShadowFade)
{
    source->input.codeImages[TEXTURE_SRC_CODE_LIGHT_ATTENUATION] = def->attenuation.image;
    source->input.codeImageSamplerStates[TEXTURE_SRC_CODE_LIGHT_ATTENUATION] = def->attenuation.samplerState;

    const float* eye = source->eyeOffset;
    R_SetCodeConstant(source, CONST_SRC_CODE_LIGHT_POSITION, light->origin[0] - eye[0], light->origin[1] - eye[1],
                 light->origin[2] - eye[2], 1.0f / light->radius);
    const float diffuse = r_diffuseColorScale->current.value;
    R_SetCodeConstant(source, CONST_SRC_CODE_LIGHT_DIFFUSE, light->color[0] * diffuse, light->color[1] * diffuse,
                 light->color[2] * diffuse, 1.0f);
    const float specular = r_specularColorScale->current.value;
    R_SetCodeConstant(source, CONST_SRC_CODE_LIGHT_SPECULAR, light->color[0] * specular,
                 light->color[1] * specular, light->color[2] * specular, 1.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_LIGHT_SPOTDIR, light->dir[0], light->dir[1], light->dir[2], 0.0f);

    if (light->type != GFX_LIGHT_TYPE_SPOT && hasShadowMap != LIGHT_HAS_SHADOWMAP)
        return;
    const float spotScale = 1.0f / (light->cosHalfFovInner - light->cosHalfFovOuter);
    const float spotBias = -spotScale * light->cosHalfFovOuter;
    R_SetCodeConstant(source, CONST_SRC_CODE_LIGHT_SPOTFACTORS, spotScale, spotBias, float(light->exponent),
                 spotShadowFade);
}

unsigned int R_LightGridLookup(const GfxLightGrid*, const float*, float* cornerWeights,
                               const GfxLightGridEntry** cornerEntries, const GfxLightGridEntry*)
{
    for (int corner = 0; corner < LIGHT_GRID_CORNER_COUNT; ++corner)
    {
        cornerWeights[corner] = 0.0f;
        cornerEntries[corner] = nullptr;
    }
    return 0;
}

void R_GetAverageLightingAtPoint(const float* samplePos, unsigned char* outColor)
{
    const GfxWorld* world = rgp.world;
    assert(world && world->sunLight);
    float cornerWeights[LIGHT_GRID_CORNER_COUNT];
    const GfxLightGridEntry* cornerEntries[LIGHT_GRID_CORNER_COUNT];
    // Only corner samples of primary light 1 would give a colour of their own, and the lookup of this
    // console reports none: the point takes the sun's colour at a weight of 128, over black.
    R_LightGridLookup(nullptr, samplePos, cornerWeights, cornerEntries, nullptr);
    const float base[3] = {0.0f, 0.0f, 0.0f};
    const float sunWeight = SUN_WEIGHT_WITHOUT_GRID;
    for (int i = 0; i < 3; ++i)
        outColor[i] = LightingByte(base[i] + 0.5f * sunWeight * world->sunLight->color[i]);
    outColor[3] = 255;
}

void R_ShowLightVisCachePoints(const float (*)[3], const float (*)[4], int) {}

void R_InitLightVisHistory(const char*) {}

void R_SaveLightVisHistory() {}
