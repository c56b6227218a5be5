// Bullets through walls: each surface's thickness is measured by a trace run back from beyond it, and
// the pellet loses strength by how much of its reach into that material the thickness takes.
#include "game/g_bullet.h"

#include "bgame/bg_dvars.h"
#include "core/dvar.h"
#include "server/sv_local.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float ENTRY_STEP = 0.135f;
constexpr float MIN_THICKNESS = 1.0f;
constexpr int SURF_FLAG_SKY = 0x4;
constexpr int DFLAGS_PENETRATION = 0x8;

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
} // namespace

void Bullet_FirePenetrate(BulletFireParams* bp, const WeaponDef* weapDef, gentity_s* attacker, int gameTime)
{
    BulletTraceResults br;
    if (!Bullet_Trace(bp, weapDef, attacker, &br, 0))
        return;
    int impactFlags = 0;
    Bullet_Process(bp, &br, weapDef, attacker, 0, gameTime, &impactFlags, true);

    const float minFxDist = bullet_penetrationMinFxDist->current.value;
    for (int pass = 0; pass < penetrationCount->current.integer; ++pass)
    {
        float maxDepth = BG_GetSurfacePenetrationDepth(weapDef, br.depthSurfaceType);
        if (maxDepth <= 0.0f)
            return;
        float lastHitPos[3];
        for (int i = 0; i < 3; ++i)
            lastHitPos[i] = br.hitPos[i];
        if (!BG_AdvanceTrace(bp, &br, ENTRY_STEP))
            return;

        // Forward to the next surface; one without a type of its own is taken as the one just entered.
        const bool traceHit = Bullet_Trace(bp, weapDef, attacker, &br, br.depthSurfaceType);
        if (traceHit)
        {
            if (const gentity_s* hit = static_cast<const gentity_s*>(br.hitEnt))
            {
                // Players are never hit through a surface, nor the AI by the AI.
                if (hit->client || (hit->actor && attacker->actor))
                    return;
            }
        }
        // Where the next hit lies; with nothing hit, the pellet's far end.
        const float* nextPos = traceHit ? br.hitPos : bp->end;

        // Back from beyond the surface to just before its entry point: the exit point.
        BulletFireParams reverse;
        BulletTraceResults reverseResults;
        BG_ReverseBulletTrace(bp, &br, lastHitPos, traceHit, &reverse, &reverseResults);
        const bool revHit = Bullet_Trace(&reverse, weapDef, attacker, &reverseResults, br.depthSurfaceType);
        const bool allSolid = (revHit && reverseResults.trace.allsolid) ||
                              (br.trace.startsolid && reverseResults.trace.startsolid);

        if (revHit || allSolid)
        {
            float thickness =
                allSolid ? Distance(reverse.end, reverse.start) : Distance(lastHitPos, reverseResults.hitPos);
            thickness = std::max(thickness, MIN_THICKNESS);
            if (revHit)
            {
                maxDepth = std::min(maxDepth,
                                    BG_GetSurfacePenetrationDepth(weapDef, reverseResults.depthSurfaceType));
                if (maxDepth <= 0.0f)
                    return;
            }
            bp->damageMultiplier -= thickness / maxDepth;
            if (bp->damageMultiplier <= 0.0f)
                return;
            if (!allSolid)
            {
                const bool effects = Distance(reverseResults.hitPos, nextPos) > minFxDist;
                if (effects && !(br.trace.surfaceFlags & SURF_FLAG_SKY))
                {
                    gentity_s* exitFx;
                    Bullet_ImpactEffect(&reverse, &reverseResults, bp->dir, weapDef, attacker,
                                        impactFlags | BULLET_IMPACT_EXIT, &exitFx);
                }
                if (traceHit)
                    Bullet_Process(bp, &br, weapDef, attacker, DFLAGS_PENETRATION, gameTime, &impactFlags,
                                   effects);
            }
        }
        else if (traceHit)
        {
            // No way out was found: the hit behind counts at full strength.
            Bullet_Process(bp, &br, weapDef, attacker, DFLAGS_PENETRATION, gameTime, &impactFlags,
                           Distance(lastHitPos, br.hitPos) > minFxDist);
        }
        if (!traceHit)
            return;
    }
}
