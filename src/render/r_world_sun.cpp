// The world's sun: its map settings shown in the light tweak settings and rebuilt from them, the level's
// colour and direction overrides that the frame applies, the primary lights handed to the client game,
// and the world's skybox model.
#include "core/call_trace.h"
#include "core/com_config.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "render/r_backend_data.h"
#include "render/r_cgame.h"
#include "render/r_dvars.h"
#include "render/r_material.h"
#include "render/r_world.h"
#include "render/render.h"

#include <cstring>

void R_CopyParseParamsToDvars(const SunLightParseParams* params, int savegame)
{
    COM_TRACE_CALL();
    float savedDirection[3];
    std::memcpy(savedDirection, r_lightTweakSunDirection->current.vector, sizeof(savedDirection));

    Dvar_SetFloat(r_lightTweakAmbient, params->ambientScale);
    Dvar_SetFloat(r_lightTweakDiffuseFraction, params->diffuseFraction);
    Dvar_SetFloat(r_lightTweakSunLight, params->sunLight);
    Dvar_SetColor(r_lightTweakAmbientColor, params->ambientColor[0], params->ambientColor[1],
                  params->ambientColor[2], 1.0f);
    Dvar_SetColor(r_lightTweakSunColor, params->sunColor[0], params->sunColor[1], params->sunColor[2], 1.0f);
    Dvar_SetColor(r_lightTweakSunDiffuseColor, params->diffuseColor[0], params->diffuseColor[1],
                  params->diffuseColor[2], 1.0f);
    Dvar_SetVec3(r_lightTweakSunDirection, params->angles[0], params->angles[1], params->angles[2]);

    // The map's values are what a reset returns to, and what the frame measures a turned sun against.
    for (const dvar_s* tweak :
         {r_lightTweakAmbient, r_lightTweakDiffuseFraction, r_lightTweakSunLight, r_lightTweakAmbientColor,
          r_lightTweakSunColor, r_lightTweakSunDiffuseColor, r_lightTweakSunDirection})
        Dvar_ChangeResetValue(tweak, tweak->current);

    if (savegame)
        Dvar_SetVec3(r_lightTweakSunDirection, savedDirection[0], savedDirection[1], savedDirection[2]);
}

void R_GetNormalizedColorFromDvar(const dvar_s* dvar, float* outVec)
{
    const float color[3] = {static_cast<float>(dvar->current.color[0]),
                            static_cast<float>(dvar->current.color[1]),
                            static_cast<float>(dvar->current.color[2])};
    ColorNormalize(color, outVec);
}

void R_CopyParseParamsFromDvars(SunLightParseParams* params)
{
    *params = rgp.world->sunParse;
    const float ambient = params->ambientScale;
    // The ambient level plus the map's diffuse part: the tweak moves only the direct share above it.
    const float sunLightMin = ambient + params->diffuseFraction * (params->sunLight - ambient);
    const float sunLight = r_lightTweakSunLight->current.value;
    if (sunLight <= sunLightMin)
    {
        params->sunLight = sunLightMin;
        params->diffuseFraction = 1.0f;
        Dvar_SetFloat(r_lightTweakSunLight, sunLightMin);
        Dvar_ClearModified(r_lightTweakSunLight);
    }
    else
    {
        params->sunLight = sunLight;
        // A map whose sun light is below its ambient level can make the tweak equal the ambient level
        // while above the minimum; there is no direct share then, and the whole light is diffuse.
        const float divisor = sunLight - ambient;
        params->diffuseFraction = divisor == 0.0f ? 1.0f : (sunLightMin - ambient) / divisor;
    }
    Dvar_SetFloat(r_lightTweakDiffuseFraction, params->diffuseFraction);
    R_GetNormalizedColorFromDvar(r_lightTweakSunColor, params->sunColor);
    params->diffuseColorHasBeenSet = true;
    std::memcpy(params->angles, r_lightTweakSunDirection->current.vector, sizeof(params->angles));
}

void R_SetUpSunLight(const float* sunColor, const float* sunDirection, GfxLight* light)
{
    std::memset(light, 0, sizeof(*light));
    light->type = GFX_LIGHT_TYPE_DIR;
    std::memcpy(light->color, sunColor, sizeof(light->color));
    std::memcpy(light->dir, sunDirection, sizeof(light->dir));
}

void R_InterpretSunLightParseParamsIntoLights(const SunLightParseParams* params, GfxLight* light)
{
    float direction[3];
    AngleVectors(params->angles, direction, nullptr, nullptr);
    const float scale = (1.0f - params->diffuseFraction) * (params->sunLight - params->ambientScale);
    const float color[3] = {scale * params->sunColor[0], scale * params->sunColor[1],
                            scale * params->sunColor[2]};
    if (light)
        R_SetUpSunLight(color, direction, light);
}

void R_InterpretSunLightParseParams(const SunLightParseParams* params)
{
    GfxWorld* world = rgp.world;
    R_InterpretSunLightParseParamsIntoLights(params, world->sunLight);
    std::memcpy(world->sunColorFromBsp, world->sunLight->color, sizeof(world->sunColorFromBsp));
}

void R_UpdateLightsFromDvars()
{
    COM_TRACE_CALL();
    // A turned sun needs shadow maps: the map's baked shadows fit only its own direction. Kept as it
    // always was: nothing turns them off again when the sun is turned back to the map's direction.
    const float* direction = r_lightTweakSunDirection->current.vector;
    const float* mapDirection = r_lightTweakSunDirection->reset.vector;
    if (!sm_enable->current.enabled && (direction[0] != mapDirection[0] || direction[1] != mapDirection[1] ||
                                        direction[2] != mapDirection[2]))
    {
        Dvar_SetFloat(sm_sunSampleSizeNear, 1.0f);
        Dvar_SetBool(sm_enable, true);
    }
    SunLightParseParams params;
    R_CopyParseParamsFromDvars(&params);
    R_InterpretSunLightParseParams(&params);
}

void R_SetSunLightOverride(const float* sunColor)
{
    rg.useSunLightOverride = true;
    std::memcpy(rg.sunLightOverride, sunColor, sizeof(rg.sunLightOverride));
}

void R_ResetSunLightOverride()
{
    rg.useSunLightOverride = false;
}

void R_SetSunDirectionOverride(const float* sunDir)
{
    rg.useSunDirOverride = true;
    rg.useSunDirLerp = false;
    std::memcpy(rg.sunDirOverride, sunDir, sizeof(rg.sunDirOverride));
}

void R_LerpSunDirectionOverride(const float* from, const float* to, int lerpBeginTime, int lerpEndTime)
{
    rg.useSunDirOverride = true;
    rg.useSunDirLerp = true;
    std::memcpy(rg.sunDirOverride, from, sizeof(rg.sunDirOverride));
    std::memcpy(rg.sunDirOverrideTarget, to, sizeof(rg.sunDirOverrideTarget));
    rg.sunDirLerpBeginTime = lerpBeginTime;
    rg.sunDirLerpEndTime = lerpEndTime;
}

void R_ResetSunDirectionOverride()
{
    // The sweep and its directions stay as they were; nothing reads them while the override is off.
    rg.useSunDirOverride = false;
}

void R_InitPrimaryLights(GfxLight* primaryLights)
{
    const GfxWorld* world = rgp.world;
    if (!world)
        return;
    // The common world is loaded apart from the render world: a light it lacks is left as it was.
    unsigned int count = world->primaryLightCount;
    if (count > comWorld.primaryLightCount)
        count = comWorld.primaryLightCount;
    for (unsigned int i = 0; i < count; ++i)
    {
        const ComPrimaryLight& source = comWorld.primaryLights[i];
        GfxLight& light = primaryLights[i];
        light.type = source.type;
        light.canUseShadowMap = source.canUseShadowMap;
        light.cullDist = source.cullDist;
        std::memcpy(light.color, source.color, sizeof(light.color));
        std::memcpy(light.dir, source.dir, sizeof(light.dir));
        std::memcpy(light.origin, source.origin, sizeof(light.origin));
        light.radius = source.radius;
        light.cosHalfFovOuter = source.cosHalfFovOuter;
        light.cosHalfFovInner = source.cosHalfFovInner;
        light.exponent = source.exponent;
        light.def = source.defName ? R_RegisterLightDef(source.defName) : nullptr;
    }
    if (world->sunPrimaryLightIndex)
        primaryLights[world->sunPrimaryLightIndex] = *world->sunLight;
}

void R_RegisterSkyboxModel()
{
    const char* name = rgp.world->skyBoxModel;
    if (name && *name)
        R_RegisterSkyboxModel(name);
}

// A world keeps no dynamic render data on this platform.
void R_InitDynamicData() {}
