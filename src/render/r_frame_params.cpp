// The frame's fixed parameters: the scene time and view offset, the level-of-detail origin and ramps with
// the distances measured from them, and the frame's sun.
#include "render/r_frame_params.h"

#include "anim/xmodel.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "render/r_dvars.h"
#include "render/r_fog.h"
#include "render/r_view.h"
#include "render/r_water_sim.h"
#include "render/r_world.h"
#include "render/r_xsurface.h"

#include <cmath>
#include <cstdint>
#include <cstring>

static_assert(XMODEL_LOD_RAMP_COUNT == sizeof(GfxLodParms::ramp) / sizeof(GfxLodRamp));

namespace
{
// Turning r_lockPvs on freezes this viewpoint for visibility; turning it off captures once more, unread.
GfxViewParms s_lockPvsViewParms;

// A wider vertical field of view makes models count as farther away: 2.118673 × tan(fov_y / 2).
constexpr float R_LOD_FOV_SCALE = 2.118673f;

// The fog under water.
GfxFog R_UnderwaterFog()
{
    GfxFog fog = {0, 0, {0}, -100.0f, 0.012f, 0.01f, -900.0f};
    fog.color.array[0] = 80; // blue
    fog.color.array[1] = 64; // green
    return fog;
}

// Only turns of more than this many degrees from the map's sun count as an approximate change.
constexpr float R_SUN_DIR_APPROX_DEGREES = 5.0f;
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
const GfxViewParms& R_LockPvsViewParms()
{
    return s_lockPvsViewParms;
}
#endif

float R_GetBaseLodDist(const float* origin)
{
    const float* lodOrigin = rg.lodParms.origin;
    const float d[3] = {origin[0] - lodOrigin[0], origin[1] - lodOrigin[1], origin[2] - lodOrigin[2]};
    // Exact, so that every machine chooses the same level of detail.
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

float R_GetAdjustedLodDist(float dist, int rampType)
{
    if (rampType < 0 || rampType >= XMODEL_LOD_RAMP_COUNT)
        return dist;
    return dist * rg.lodParms.ramp[rampType].scale + rg.lodParms.ramp[rampType].bias;
}

void R_UpdateLodParms(const refdef_s* refdef, GfxLodParms* lodParms)
{
    const float* origin = r_lockPvs->current.enabled ? s_lockPvsViewParms.origin : refdef->vieworg;
    lodParms->origin[0] = origin[0];
    lodParms->origin[1] = origin[1];
    lodParms->origin[2] = origin[2];
    const float k = R_LOD_FOV_SCALE * refdef->tanHalfFovY;
    lodParms->ramp[XMODEL_LOD_RAMP_RIGID].scale = r_lodScaleRigid->current.value * k;
    lodParms->ramp[XMODEL_LOD_RAMP_RIGID].bias = r_lodBiasRigid->current.value * k;
    lodParms->ramp[XMODEL_LOD_RAMP_SKINNED].scale = r_lodScaleSkinned->current.value * k;
    lodParms->ramp[XMODEL_LOD_RAMP_SKINNED].bias = r_lodBiasSkinned->current.value * k;
    lodParms->projXScale = refdef->tanHalfFovX;
    lodParms->sizeCull = r_sizeCull->current.value;
    lodParms->prepassSizeCull = r_prepassSizeCull->current.value;
    if (r_cycleSizeCull->current.enabled)
    {
        // The scene time read here is the previous frame's: the set-up stores the new one afterwards.
        const float floatTime = R_GetSceneDef()->floatTime;
        if (floatTime - floorf(floatTime) < 0.5f)
            lodParms->sizeCull = 0.0f;
    }
}

void R_CorrectLodScale(const refdef_s* refdef)
{
    if (refdef->localClientNum < 0 || refdef->localClientNum >= GFX_LOD_CLIENT_COUNT)
        return;
    R_UpdateLodParms(refdef, &rg.correctedLodParms[refdef->localClientNum]);
}

void R_LerpDir(const float* from, const float* to, int beginTime, int endTime, int time, float* out)
{
    float f;
    if (endTime == beginTime)
        f = time >= endTime ? 1.0f : 0.0f;
    else
        f = static_cast<float>(int64_t(time) - int64_t(beginTime)) /
            static_cast<float>(int64_t(endTime) - int64_t(beginTime));
    if (f < 0.0f)
        f = 0.0f;
    if (f > 1.0f)
        f = 1.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = from[i] + f * (to[i] - from[i]);
    const float lengthSq = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
    if (lengthSq == 0.0f)
        return;
    // Exact, so that every machine lights alike.
    const float scale = 1.0f / std::sqrt(lengthSq);
    for (int i = 0; i < 3; ++i)
        out[i] *= scale;
}

// An angle difference wrapped into [-180, 180).
static float R_WrapDegrees(float d)
{
    return 360.0f * (d / 360.0f - floorf(d / 360.0f + 0.5f));
}

void R_UpdateFrameSun()
{
    GfxLight& sun = frontEndDataOut->sunLight;
    if (rgp.world)
        sun = *rgp.world->sunLight;
    else
        std::memset(&sun, 0, sizeof(sun));
    if (rg.useSunDirOverride)
    {
        if (rg.useSunDirLerp)
            R_LerpDir(rg.sunDirOverride, rg.sunDirOverrideTarget, rg.sunDirLerpBeginTime,
                      rg.sunDirLerpEndTime, R_GetSceneDef()->time, sun.dir);
        else
            std::memcpy(sun.dir, rg.sunDirOverride, sizeof(sun.dir));
    }
    if (rg.useSunLightOverride)
        std::memcpy(sun.color, rg.sunLightOverride, sizeof(sun.color));

    const float* tweak = r_lightTweakSunDirection->current.vector;
    const float* reset = r_lightTweakSunDirection->reset.vector;
    const bool tweaked = tweak[0] != reset[0] || tweak[1] != reset[1] || tweak[2] != reset[2];
    frontEndDataOut->prim.hasSunDirChanged = sm_enable->current.enabled && (rg.useSunDirOverride || tweaked);
    // Only turns above +5 degrees in pitch or yaw count, as the map's lighting was built for.
    frontEndDataOut->hasApproxSunDirChanged = rg.useSunDirOverride ||
                                              R_WrapDegrees(tweak[0] - reset[0]) > R_SUN_DIR_APPROX_DEGREES ||
                                              R_WrapDegrees(tweak[1] - reset[1]) > R_SUN_DIR_APPROX_DEGREES;
}

void R_SetLodOrigin(const refdef_s* refdef)
{
    COM_TRACE_CALL();
    if (r_lockPvs->modified)
    {
        Dvar_ClearModified(r_lockPvs);
        R_SetViewParmsForScene(refdef, &s_lockPvsViewParms);
    }
    R_UpdateLodParms(refdef, &rg.lodParms);
    GfxSceneDef* def = R_GetSceneDef();
    def->viewOffset[0] = refdef->viewOffset[0];
    def->viewOffset[1] = refdef->viewOffset[1];
    def->viewOffset[2] = refdef->viewOffset[2];
    def->time = refdef->time;
    def->floatTime = 0.001f * static_cast<float>(refdef->time);
    R_UpdateFrameFog();
    R_UpdateFrameSun();
    if (R_WaterSimulationIsUnderWater(refdef->vieworg))
        frontEndDataOut->fogSettings = R_UnderwaterFog();
}
