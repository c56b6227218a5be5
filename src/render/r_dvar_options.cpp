// The settings' per-frame work: each change that must reach renderer state is applied once, at the start
// of the front end's frame; the render thread may be drawing a remote screen update from the same state,
// so changes to what the back end holds take the renderer from it first.
#include "anim/xmodel_trace.h"
#include "client/cl_viewport.h"
#include "core/dvar.h"
#include "render/r_dvars.h"
#include "render/r_globals.h"
#include "render/r_world.h"
#include "render/render.h"
#include "render_back/rb_inputs.h"

#include <cstring>

#ifdef BRANDVELL_TEST_HOOKS
int (*r_localClientActiveCountHook)();
#endif

// One row per r_debugShader value, in the order of its names.
static constexpr float s_debugShaderConsts[][4] = {
    {0.0f, 0.0f, 0.0f, 0.0f}, // none
    {0.0f, 0.0f, 0.0f, 1.0f}, // normal
    {1.0f, 0.0f, 0.0f, 0.0f}, // basisTangent
    {0.0f, 1.0f, 0.0f, 0.0f}, // basisBinormal
    {0.0f, 0.0f, 1.0f, 0.0f}, // basisNormal
};

// r_forceLod's value that forces no level.
constexpr int R_FORCE_LOD_NONE = 4;
constexpr int R_IMAGE_OVERRIDE_UNCHANGED = 1;

bool R_CheckDvarModified(const dvar_s* dvar)
{
    if (!dvar->modified)
        return false;
    Dvar_ClearModified(dvar);
    return true;
}

bool R_LightTweaksModified()
{
    if (!rgp.world)
        return false;
    bool modified = false;
    // Every mark is cleared, not only up to the first one found.
    for (const dvar_s* tweak :
         {r_lightTweakAmbient, r_lightTweakDiffuseFraction, r_lightTweakSunLight, r_lightTweakAmbientColor,
          r_lightTweakSunColor, r_lightTweakSunDiffuseColor, r_lightTweakSunDirection})
    {
        if (R_CheckDvarModified(tweak))
            modified = true;
    }
    return modified;
}

void R_SetTestLods()
{
    if (r_forceLod->current.integer == R_FORCE_LOD_NONE)
    {
        XModelSetTestLods(0, r_highLodDist->current.value);
        XModelSetTestLods(1, r_mediumLodDist->current.value);
        XModelSetTestLods(2, r_lowLodDist->current.value);
        XModelSetTestLods(3, r_lowestLodDist->current.value);
        return;
    }
    for (int lod = 0; lod < 4; ++lod)
        XModelSetTestLods(lod, lod == r_forceLod->current.integer ? 0.0f : 0.001f);
}

bool R_AreAnyImageOverridesActive()
{
    return r_colorMap->current.integer != R_IMAGE_OVERRIDE_UNCHANGED ||
           r_normalMap->current.integer != R_IMAGE_OVERRIDE_UNCHANGED ||
           r_specularMap->current.integer != R_IMAGE_OVERRIDE_UNCHANGED;
}

void R_SetOutdoorFeatherConst()
{
    float* feather = gfxCmdBufInput.consts[CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS];
    for (int i = 0; i < 4; ++i)
        feather[i] = r_outdoorFeather->current.value;
}

static int R_LocalClientActiveCount()
{
#ifdef BRANDVELL_TEST_HOOKS
    if (r_localClientActiveCountHook)
        return r_localClientActiveCountHook();
#endif
    return CL_GetLocalClientActiveCount();
}

void R_UpdateFrontEndDvarOptions()
{
    if (R_LightTweaksModified())
        R_UpdateLightsFromDvars();
    if (r_sun_from_dvars->current.enabled && rgp.world)
        R_SetSunFromDvars(&rgp.world->sun);
    R_SetTestLods();
    rg.hasAnyImageOverrides = R_AreAnyImageOverridesActive();
    if (R_CheckDvarModified(r_showMissingLightGrid))
        R_SyncRenderThread();
    // Both marks are cleared together, so a frame that changes both chooses the draw method once.
    if (r_fullbright->modified || r_debugShader->modified)
    {
        Dvar_ClearModified(r_fullbright);
        Dvar_ClearModified(r_debugShader);
        R_SyncRenderThread();
        R_InitDrawMethod();
    }
    if (R_CheckDvarModified(r_outdoorFeather))
        R_SetOutdoorFeatherConst();
    std::memcpy(gfxCmdBufInput.consts[CONST_SRC_CODE_DEBUG_SHADER],
                s_debugShaderConsts[r_debugShader->current.integer], sizeof(s_debugShaderConsts[0]));
    const bool distortion = r_distortion->current.enabled && R_LocalClientActiveCount() == 1;
    if (distortion != rg.distortion)
        R_SyncRenderThread();
    rg.distortion = distortion;
    gfxCmdBufInput.codeImages[TEXTURE_SRC_CODE_RESOLVED_POST_SUN] =
        gfxRenderTargets[R_RENDERTARGET_RESOLVED_POST_SUN].image;
}
