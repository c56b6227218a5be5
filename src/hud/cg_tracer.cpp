// Tracers: the chance of a bullet being one, and the corkscrew streak of a live one, widened with distance.
#include "hud/cg_tracer.h"

#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "effects/fx_beam.h"
#include "hud/cg_bullets.h"
#include "render/r_refdef.h"

#include <algorithm>
#include <cmath>

// Decides by chance whether a bullet gets a tracer, and turns a live tracer into one beam for the
// effects system. The chance test turns away shots by the viewed player and by the vehicle or
// scoped turret he is on. Drawing gives both ends the same width, lets ScaleTracer widen each by
// its own distance from the eye, and then hands the beam over. Each dvar read here has a built-in
// default for when its pointer is null.
bool ShouldSpawnTracer(int localClientNum, int sourceEntityNum)
{
    const float chance = cg_tracerchance ? cg_tracerchance->current.value : 0.2f;
    if (chance <= 0.0f)
        return false;
    const cg_s* cgameGlob = &cgArray[localClientNum];
    if (CG_IsViewedPlayer(cgameGlob, sourceEntityNum))
        return false;
    const playerState_s& ps = cgameGlob->predictedPlayerState;
    if ((ps.eFlags & 0x4000) && ps.viewlocked_entNum == sourceEntityNum)
        return false;
    if (CG_PlayerUsingScopedTurret(localClientNum) && ps.viewlocked_entNum == sourceEntityNum)
        return false;
    return static_cast<float>(Q_rand()) < 32768.0f * chance;
}

void ScaleTracer(const float* start, const float* finish, const float* viewOrg, float* startWidth,
                 float* finishWidth)
{
    const float scale = cg_tracerScale ? cg_tracerScale->current.value : 1.0f;
    if (scale == 1.0f)
        return;
    const float minDist = cg_tracerScaleMinDist ? cg_tracerScaleMinDist->current.value : 5000.0f;
    const float range = cg_tracerScaleDistRange ? cg_tracerScaleDistRange->current.value : 25000.0f;
    const float* const ends[2] = {start, finish};
    float* const widths[2] = {startWidth, finishWidth};
    for (int e = 0; e < 2; ++e)
    {
        const float d3[3] = {ends[e][0] - viewOrg[0], ends[e][1] - viewOrg[1], ends[e][2] - viewOrg[2]};
        float dist = sqrtf(d3[0] * d3[0] + d3[1] * d3[1] + d3[2] * d3[2]);
        if (minDist != 0.0f)
            dist -= minDist;
        if (dist <= 0.0f)
            continue;
        // A range of zero or less gives the full scale at once and avoids the division. Otherwise,
        // with scale 5, minDist 5000 and range 25000, an end 20000 units away becomes 15000 /
        // 25000 * 5 = 3 times as wide; at 8000 units the result is 0.6, and the clamp leaves the
        // width as it was.
        if (range <= 0.0f)
            *widths[e] *= scale;
        else
            *widths[e] *= std::clamp(dist / range * scale, 1.0f, scale);
    }
}

void CG_DrawTracer(const float* start, const float* finish, const refdef_s* refdef)
{
    float startWidth = cg_tracerwidth ? cg_tracerwidth->current.value : 4.0f;
    float finishWidth = startWidth;
    ScaleTracer(start, finish, refdef->vieworg, &startWidth, &finishWidth);

    FxBeam beam{};
    for (int i = 0; i < 3; ++i)
    {
        beam.begin[i] = start[i];
        beam.end[i] = finish[i];
    }
    beam.beginColor.packed = 0xFFFFFFFF;
    beam.endColor.packed = 0xFFFFFFFF;
    beam.beginRadius = startWidth;
    beam.endRadius = finishWidth;
    beam.material = cgMedia.tracerMaterial;
    const float d[3] = {finish[0] - start[0], finish[1] - start[1], finish[2] - start[2]};
    const float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float screwDist = cg_tracerScrewDist ? cg_tracerScrewDist->current.value : 100.0f;
    if (screwDist > 0.0f)
    {
        // One corkscrew turn every screwDist units, in eight segments.
        const float segments = 8.0f * length / screwDist;
        // The cap is tested in floating point because converting a float too large for an int is
        // undefined. A 500-unit tracer with a screwDist of 100 gets 40 segments.
        beam.segmentCount = segments < 1.0e6f ? static_cast<int>(segments) : 1000000;
        beam.wiggleDist = cg_tracerScrewRadius ? cg_tracerScrewRadius->current.value : 0.5f;
    }
    else
    {
        // No corkscrew length: one straight segment.
        beam.segmentCount = 1;
        beam.wiggleDist = 0.0f;
    }
    FX_Beam_Add(&beam);
}
