// Client bullets through the world: the first hit makes its impact, then the bullet may pierce up to
// penetrationCount surfaces with the server's arithmetic (the shared advance and depth table), each exit
// and re-entry making its own impact. Hits on characters are left to the server's own events.
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "hud/cg_bullets.h"
#include "hud/cg_tracer.h"
#include "hud/cg_weapon_fire_services.h"
#include "render/render.h"
#include "server/sv_local.h"

#include <algorithm>
#include <cmath>

namespace
{
// FireBulletPenetrate traces to the first hit, reports it, then repeats a cycle: step past the
// surface, trace on to the next hit, trace back to find the exit, and charge the thickness to the
// bullet's damageMultiplier. BulletTrace fills the BulletTraceResults that each step reads, and
// HitEvent turns them into impacts through CG_BulletHitEvent. The caller's BulletFireParams are
// the bullet's running state and change along the way. The cycle ends when strength, depth, passes
// or further hits run out.
constexpr int MASK_BULLET = 0x280E833;
constexpr int SURF_NO_PENETRATE = 0x100;
constexpr int SURF_TYPE_FLESH = 7;
constexpr int SURF_TYPE_WATER = 20;
constexpr float ENTRY_STEP = 0.135f;
// Thinner walls are charged as this thick, so each pierced surface costs some strength.
constexpr float MIN_THICKNESS = 1.0f;
constexpr float WHIZBY_REACH = 10000.0f;

// The type is a five-bit number starting at bit 20 of the surface flags: flesh, type 7, is stored
// as 0x700000.
int SurfaceType(const trace_t& trace)
{
    return (trace.surfaceFlags >> 20) & 0x1F;
}

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool ClientSideBullets()
{
    return sv_clientSideBullets ? sv_clientSideBullets->current.enabled : true;
}

// Like the neighbouring helpers, falls back to a fixed value while the dvar pointer is null.
int PenetrationCount()
{
    return penetrationCount ? penetrationCount->current.integer : 2;
}

float MinFxDist()
{
    return bullet_penetrationMinFxDist ? bullet_penetrationMinFxDist->current.value : 30.0f;
}

float FrustumCutoff()
{
    return fxfrustumCutoff ? fxfrustumCutoff->current.value : 1000.0f;
}

// The client entity of a hit; null for the world and numbers past the client-only entities.
centity_s* HitEntity(int localClientNum, int hitId)
{
    if (hitId == ENTITYNUM_WORLD || hitId < 0 || hitId >= CG_MAX_ENTITIES)
        return nullptr;
    return &cg_entitiesArray[localClientNum][hitId];
}

// Accepts null, so the result of HitEntity can be passed in directly.
bool IsCharacter(const centity_s* cent)
{
    return cent && (cent->nextState.eType == ET_PLAYER || cent->nextState.eType == ET_ACTOR);
}

// The impact of one hit: its effect, unless the server reports hits on characters itself.
void HitEvent(int localClientNum, const centity_s* attacker, const WeaponDef* weapDef, int weaponIndex,
              const float* start, const BulletTraceResults& br, const float* normal, int effectFlags)
{
    const int hitId = Trace_GetEntityHitId(&br.trace);
    if (ClientSideBullets() && IsCharacter(HitEntity(localClientNum, hitId)))
        return;
    CG_BulletHitEvent(localClientNum, attacker->nextState.number, hitId, weaponIndex, start, br.hitPos,
                      normal, SurfaceType(br.trace), EV_BULLET_HIT, effectFlags, weapDef->damage,
                      br.trace.contents, br.trace.boneIndex & 0xFF);
}

// The exit flag is cleared but the water and part group flags are kept. The dynamic entity event
// is sent even when HitEvent leaves a character to the server.
void EntryImpact(int localClientNum, const BulletFireParams* bp, const centity_s* attacker,
                 const WeaponDef* weapDef, int weaponIndex, const BulletTraceResults& br, int effectFlags)
{
    const float normal[3] = {br.trace.normal[0], br.trace.normal[1], br.trace.normal[2]};
    HitEvent(localClientNum, attacker, weapDef, weaponIndex, bp->start, br, normal,
             effectFlags & ~BULLET_FX_EXIT);
    DynEntCl_DynEntImpactEvent(localClientNum, attacker->nextState.number, bp->start, br.hitPos,
                               weapDef->damage, false);
}
} // namespace

bool ShouldIgnoreHitEntity(int attackerNum, int hitEntNum)
{
    return attackerNum == hitEntNum;
}

// The results are cleared first, so after a false return hitPos is zero and must not be used as a
// position. On a hit, depthSurfaceType is ready for the depth lookup.
bool BulletTrace(int localClientNum, const BulletFireParams* bp, const WeaponDef*, const centity_s* attacker,
                 BulletTraceResults* br, int lastSurfaceType)
{
    *br = {};
    CG_LocationalTrace(&br->trace, bp->start, bp->end, bp->ignoreEntIndex, MASK_BULLET,
                       attacker->nextState.eType == ET_PLAYER);
    if (br->trace.hitType == TRACE_HITTYPE_NONE)
        return false;
    const int hitId = Trace_GetEntityHitId(&br->trace);
    const centity_s* hit = HitEntity(localClientNum, hitId);
    // The hit lies at the traced fraction of the path: 0.25 of a path from 0 to 1000 is 250.
    for (int i = 0; i < 3; ++i)
        br->hitPos[i] = bp->start[i] + br->trace.fraction * (bp->end[i] - bp->start[i]);
    // Bodies hit without surface flags are given flesh, so the effect and depth lookups have a
    // type to work with. Flags already present are not touched.
    if (hit && !br->trace.surfaceFlags)
    {
        const int eType = hit->nextState.eType;
        if (eType == ET_PLAYER || eType == ET_PLAYER_CORPSE || eType == ET_ACTOR ||
            eType == ET_ACTOR_CORPSE ||
            (eType == ET_SCRIPTMOVER && hit->nextState.surfType == SURF_TYPE_FLESH))
            br->trace.surfaceFlags = SURF_TYPE_FLESH << 20;
    }
    if (hit)
        br->ignoreHitEnt = ShouldIgnoreHitEntity(attacker->nextState.number, hitId);
    br->depthSurfaceType = SurfaceType(br->trace);
    // The no-penetrate flag is tested first: such a surface gets type 0 even if it has a type of
    // its own. Only a surface without a type inherits that of the previous one.
    if (br->trace.surfaceFlags & SURF_NO_PENETRATE)
        br->depthSurfaceType = 0;
    else if (br->depthSurfaceType == 0)
        br->depthSurfaceType = lastSurfaceType;
    return true;
}

// Works on bp in place: its damageMultiplier falls with each pierced surface, so a caller that
// needs the original values must copy them first.
void FireBulletPenetrate(int localClientNum, BulletFireParams* bp, const WeaponDef* weapDef,
                         const centity_s* attacker, float* tracerStart, bool drawTracer, bool isPlayer)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    const int weaponIndex = static_cast<int>(BG_GetWeaponIndex(weapDef));
    const bool bulletWeapon = weapDef->weapType == WEAPTYPE_BULLET;
    drawTracer = drawTracer && bulletWeapon;

    BulletTraceResults br;
    if (!BulletTrace(localClientNum, bp, weapDef, attacker, &br, 0))
    {
        if (drawTracer)
            CG_SpawnTracer(localClientNum, tracerStart, bp->end);
        // A bullet that hits nothing makes no impact, so its whizz-by is sent here; a player's own
        // miss sends none.
        if (!isPlayer)
        {
            const SndEntHandle handle = SND_MakeEntHandle(
                localClientNum, ENTITYNUM_WORLD, (cgameGlob->predictedPlayerState.otherFlags & 0x2) != 0);
            float far[3];
            for (int i = 0; i < 3; ++i)
                far[i] = bp->start[i] + WHIZBY_REACH * bp->dir[i];
            // The path passed on follows bp->dir for WHIZBY_REACH units if dir has length 1, and
            // does not stop at bp->end.
            Snd_WhizbyNotify(handle, attacker->nextState.number, bp->start, far, cgMedia.underwaterWhizby,
                             weapDef->whizbySound ? weapDef->whizbySound : cgMedia.bulletWhizby,
                             weapDef->crackSound ? weapDef->crackSound : cgMedia.bulletCrack);
        }
        return;
    }
    const int hitId = Trace_GetEntityHitId(&br.trace);
    // Drawn before the cull test, so a bullet that lands out of view still shows its flight.
    if (drawTracer)
        CG_SpawnTracer(localClientNum, tracerStart, br.hitPos);
    // A culled first hit ends the whole function: no impact, no destructible damage and no
    // penetration follow.
    if (R_CullPoint(br.hitPos, -FrustumCutoff()))
        return;

    int effectFlags = 0;
    // Besides bullets, projectile weapons fired by a vehicle make this first impact; the later
    // exits and re-entries are for bullet weapons only.
    if (bulletWeapon || (attacker->pose.eType == ET_VEHICLE && weapDef->weapType == WEAPTYPE_PROJECTILE))
    {
        if (br.trace.partGroup == 2)
            effectFlags = BULLET_FX_PART_GROUP;
        centity_s* hit = HitEntity(localClientNum, hitId);
        if (hitId != ENTITYNUM_WORLD)
            DynEntCl_EntityImpactEvent(&br.trace, localClientNum, attacker->nextState.number, bp->start,
                                       br.hitPos, false);
        DynEntCl_DynEntImpactEvent(localClientNum, attacker->nextState.number, bp->start, br.hitPos,
                                   weapDef->damage, false);
        const float normal[3] = {br.trace.normal[0], br.trace.normal[1], br.trace.normal[2]};
        HitEvent(localClientNum, attacker, weapDef, weaponIndex, bp->start, br, normal, effectFlags);
        if (hit && hit->destructible)
            CG_DestructibleDamage(hit, attacker, bp->dir, br.hitPos, weapDef->damage, bp->methodOfDeath,
                                  br.trace.modelIndex, br.trace.partName);
        // Set after the first impact was reported, so the water flag affects only the exits and
        // re-entries behind the surface.
        if (SurfaceType(br.trace) == SURF_TYPE_WATER)
            effectFlags |= BULLET_FX_WATER;
    }
    // The server's bullets pierce nothing while its penetration is off: nor do the client's, so that no
    // exit or re-entry shows where no bullet went.
    if (weapDef->penetrateType == PENETRATE_TYPE_NONE || br.trace.startsolid ||
        (bullet_penetrationEnabled && !bullet_penetrationEnabled->current.enabled))
        return;

    const float minFxDist = MinFxDist();
    for (int pass = 0; pass < PenetrationCount(); ++pass)
    {
        float maxDepth = BG_GetSurfacePenetrationDepth(weapDef, br.depthSurfaceType);
        if (maxDepth <= 0.0f)
            return;
        float lastHitPos[3];
        // The entry point is saved now because the next BulletTrace overwrites br.
        for (int i = 0; i < 3; ++i)
            lastHitPos[i] = br.hitPos[i];
        if (!BG_AdvanceTrace(bp, &br, ENTRY_STEP))
            return;

        // The surface type is passed by value, so it is read before BulletTrace clears br.
        const bool traceHit = BulletTrace(localClientNum, bp, weapDef, attacker, &br, br.depthSurfaceType);

        // Back from beyond the surface to just before its entry point: the exit point.
        BulletFireParams revBp;
        BulletTraceResults revBr;
        BG_ReverseBulletTrace(bp, &br, lastHitPos, traceHit, &revBp, &revBr);
        const bool revTraceHit =
            BulletTrace(localClientNum, &revBp, weapDef, attacker, &revBr, revBr.depthSurfaceType);
        // True when the trace back never leaves solid matter, or when both traces start inside it:
        // there is then no exit point to show.
        const bool allSolid =
            (revTraceHit && revBr.trace.allsolid) || (br.trace.startsolid && revBr.trace.startsolid);

        if (!revTraceHit && !allSolid)
        {
            // No way out was found: the surface behind is hit at full strength.
            if (traceHit && !br.trace.allsolid && Distance(lastHitPos, br.hitPos) > minFxDist && bulletWeapon)
                EntryImpact(localClientNum, bp, attacker, weapDef, weaponIndex, br, effectFlags);
        }
        else
        {
            // Thickness runs from entry to exit; with no exit, the whole length of the trace back
            // is charged.
            float depth = allSolid ? Distance(revBp.end, revBp.start) : Distance(lastHitPos, revBr.hitPos);
            depth = std::max(depth, MIN_THICKNESS);
            if (revTraceHit)
            {
                // The side that allows less depth decides, so a wall with different faces is
                // judged by its harder one.
                maxDepth = std::min(maxDepth, BG_GetSurfacePenetrationDepth(weapDef, revBr.depthSurfaceType));
                if (maxDepth <= 0.0f)
                    return;
            }
            // The loss is the share of the allowed depth used up: 4 units of 16 cost 0.25, taking
            // 1.0 to 0.75. At zero the bullet stops before its exit is drawn.
            bp->damageMultiplier -= depth / maxDepth;
            if (bp->damageMultiplier <= 0.0f)
                return;
            // The exit is measured against the next hit, or against the bullet's end when nothing lies
            // beyond: an exit near the world origin keeps its effect.
            const float* nextPos = traceHit ? br.hitPos : bp->end;
            // A gap no wider than minFxDist drops both the exit and the re-entry effect, but the
            // strength is already charged and the loop goes on.
            if (!allSolid && bulletWeapon && Distance(revBr.hitPos, nextPos) > minFxDist)
            {
                // An exit with only sky ahead as the next hit gets no effect, while one with
                // nothing ahead does.
                if (!traceHit || !(br.trace.surfaceFlags & SURF_SKY))
                {
                    // The exit uses the flight direction as its normal, so the effect points the
                    // way the bullet leaves.
                    float normal[3] = {bp->dir[0], bp->dir[1], bp->dir[2]};
                    HitEvent(localClientNum, attacker, weapDef, weaponIndex, revBp.start, revBr, normal,
                             effectFlags | BULLET_FX_EXIT);
                }
                if (traceHit)
                    EntryImpact(localClientNum, bp, attacker, weapDef, weaponIndex, br, effectFlags);
            }
        }
        // If something was hit, br now describes the surface the next pass will try to pierce.
        if (!traceHit)
            return;
    }
}
