// What the player stands on: the ground probe a quarter unit down, walking off ledges, getting out of
// solid, landings with their damage, stun and surface events, and the water level.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "bgame/bg_vec.h"
#include "collision/collision.h"
#include "core/com_print.h"
#include "core/dvar.h"

#include <algorithm>
#include <cmath>

namespace
{
// Works out what is under the player and records it in groundEntityNum and the ground fields of
// pml_t, from which the move driver picks a mover. PM_GroundTrace leads: it probes with the
// player's box, frees a buried player, then sorts the hit into no ground, kicked off, not walkable
// or walkable. A first touch of walkable ground goes through PM_CrashLand before the new ground
// entity is stored. The surface functions turn the traced flags into event numbers, where 0 means
// no event.
constexpr float PM_GROUND_PROBE = 0.25f;
constexpr float PM_LEDGE_DROP = 64.0f;
constexpr float PM_KICKOFF_SPEED = 10.0f;
constexpr float PM_LANDING_SPEED_FACTOR = 0.67f;

// Tried in this order to get a buried player out of solid.
constexpr float CorrectSolidDeltas[26][3] = {
    {0, 0, 1},   {-1, 0, 1},   {0, -1, 1},  {1, 0, 1},   {0, 1, 1},   {-1, 0, 0}, {0, -1, 0},
    {1, 0, 0},   {0, 1, 0},    {0, 0, -1},  {-1, 0, -1}, {0, -1, -1}, {1, 0, -1}, {0, 1, -1},
    {-1, -1, 1}, {1, -1, 1},   {1, 1, 1},   {-1, 1, 1},  {-1, -1, 0}, {1, -1, 0}, {1, 1, 0},
    {-1, 1, 0},  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {-1, 1, -1},
};

void PM_NoGround(playerState_s* ps, pml_t* pml)
{
    ps->groundEntityNum = ENTITYNUM_NONE;
    pml->groundPlane = 0;
    pml->almostGroundPlane = 0;
    pml->walking = 0;
}

void PM_JumpAnim(pmove_t* pm, int force)
{
    BG_AnimScriptEvent(pm->ps, pm->cmd.forwardmove < 0 ? ANIM_ET_JUMPBK : ANIM_ET_JUMP, 0, force);
}

// The water level by the depths the surface reaches above the feet (no water reads as -10000).
int PM_WaterLevel(const pmove_t* pm, const playerState_s* ps)
{
#ifdef BRANDVELL_TEST_HOOKS
    float h = pm_waterHeightHook ? pm_waterHeightHook(ps->origin)
                                 : pmoveHandlers[pm->handler].getwaterheight(ps->origin);
#else
    float h = pmoveHandlers[pm->handler].getwaterheight(ps->origin);
#endif
    float z = ps->origin[2];
    // Tested from the deepest down, by fixed heights above the feet whatever the stance: a surface
    // 50 units up gives level 3.
    if (h >= z + 60.0f)
        return 5;
    if (h >= z + 54.0f)
        return 4;
    if (h >= z + 45.0f)
        return 3;
    if (h >= z + 24.0f)
        return 2;
    if (h >= z + 3.0f)
        return 1;
    return 0;
}
} // namespace

int PM_GetWaterLevel(const pmove_t* pm, const playerState_s* ps)
{
    return PM_WaterLevel(pm, ps);
}

void PM_SetWaterLevel(pmove_t* pm)
{
    pm->ps->waterlevel = PM_WaterLevel(pm, pm->ps);
}

int PM_GroundSurfaceType(playerState_s* ps, pml_t* pml)
{
    int flags = pml->groundTrace.surfaceFlags;
    // Comes before the water test, so such a surface stays silent even when flooded.
    if (flags & SURF_NOSTEPS)
        return 0;
    if (ps && ps->waterlevel)
        return 20; // water
    // The type sits in the bits from 20 upward: a masked value of 0x700000 gives 7.
    return (flags & SURF_TYPE_MASK) >> 20;
}

int PM_FootstepType(playerState_s* ps, pml_t* pml)
{
    if (!PM_GroundSurfaceType(ps, pml))
        return 0;
    if (ps->pm_flags & PMF_PRONE)
        return EV_FOOTSTEP_PRONE;
    if ((ps->pm_flags & PMF_WALKING) || ps->leanf != 0.0f)
        return EV_FOOTSTEP_WALK;
    if (PM_IsSprinting(ps))
        return EV_FOOTSTEP_SPRINT;
    return EV_FOOTSTEP_RUN;
}

int PM_LightLandingForSurface(playerState_s* ps, pml_t* pml)
{
    return PM_GroundSurfaceType(ps, pml) ? EV_FOOTSTEP_WALK : 0;
}

int PM_MediumLandingForSurface(playerState_s* ps, pml_t* pml)
{
    return PM_GroundSurfaceType(ps, pml) ? EV_FOOTSTEP_RUN : 0;
}

int PM_HardLandingForSurface(playerState_s* ps, pml_t* pml)
{
    int surface = PM_GroundSurfaceType(ps, pml);
    // The surface number is added to the base event, so these events must stay consecutive and in
    // surface type order.
    return surface ? EV_LANDING_DEFAULT + surface : 0;
}

int PM_DamageLandingForSurface(playerState_s* ps, pml_t* pml)
{
    int surface = PM_GroundSurfaceType(ps, pml);
    return surface ? EV_LANDING_PAIN_DEFAULT + surface : 0;
}

static void PM_AddLandingEvent(playerState_s* ps, int event, unsigned int parm)
{
    if (event)
        BG_AddPredictableEventToPlayerstate(event, parm, ps);
}

void PM_CrashLand(playerState_s* ps, pml_t* pml)
{
    if (ps->waterlevel == 3)
        return;
    float dist = pml->previous_origin[2] - ps->origin[2];
    // Taken from the start of the slice, because the collision with the ground may already have
    // changed ps->velocity.
    float vel = pml->previous_velocity[2];
    float gravity = static_cast<float>(ps->gravity);
    float acc = -gravity;
    float a = 0.5f * acc;
    // Solves for the moment the fall reaches the present height. With gravity 800, a speed of -400
    // is worth 100 units of fall; dropping 10 more in this slice gives a fallHeight of 110. A
    // negative value means he is higher than this speed could have carried him, so nothing landed.
    float den = vel * vel - 4.0f * a * dist;
    if (den < 0.0f)
        return;
    float fallHeight;
    if (a != 0.0f)
    {
        float t = (-vel - sqrtf(den)) / (2.0f * a);
        float landVel = vel + acc * t;
        fallHeight = landVel * landVel / (2.0f * gravity);
    }
    else
        fallHeight = 0.0f; // without gravity nothing falls hard enough to count

    float minH = bg_fallDamageMinHeight->current.value;
    float maxH = bg_fallDamageMaxHeight->current.value;
    // Between the two heights damage grows in a line: with limits 200 and 350, a fall of 275 costs
    // 50. Limits that are equal or swapped would break the division, hence the check first.
    int damage;
    if (maxH <= minH)
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP,
                   "bg_fallDamageMaxHeight must be greater than bg_fallDamageMinHeight\n");
        damage = 0;
    }
    else if (fallHeight <= minH || (pml->groundTrace.surfaceFlags & SURF_NODAMAGE) || ps->pm_type >= PM_DEAD)
        damage = 0;
    else if (fallHeight >= maxH)
        damage = 100;
    else
        damage = std::clamp(static_cast<int>(100.0f * (fallHeight - minH) / (maxH - minH)), 0, 100);
    // Whole-number halving turns 1 into 0, which then lands as harmless, and a full 100 into 50,
    // which then gets the stun.
    if (ps->waterlevel == 2)
        damage /= 2;

    int viewDip = 0;
    if (fallHeight > 12.0f)
    {
        // Starts at 4, gains 4 for each 26 units above 12 and stops at 24: a fall of 38 gives 8,
        // and the cap is reached at 142.
        viewDip = std::min(static_cast<int>(4.0f + 4.0f * (fallHeight - 12.0f) / 26.0f), 24);
        BG_AnimScriptEvent(ps, ANIM_ET_LAND, 0, 1);
    }
    int surface = PM_GroundSurfaceType(ps, pml);
    if (damage)
    {
        if (damage < 100 && !(pml->groundTrace.surfaceFlags & SURF_SLICK))
        {
            // Damage 20 stuns for 1200 ms and keeps 0.5 - 0.3 * 0.7 = 0.29 of the velocity. From
            // damage 29 on (1515 ms) the factor stays at 0.2.
            int stun = std::min(500 + 35 * damage, 2000);
            float factor;
            if (stun <= 500)
                factor = 0.5f;
            else if (stun >= 1500)
                factor = 0.2f;
            else
                factor = 0.5f - 0.3f * static_cast<float>(stun - 500) / 1000.0f;
            ps->pm_time = stun;
            // PM_Friction reads this flag and cuts its control speed to 30 percent, so a stunned
            // player slides longer.
            ps->pm_flags |= PMF_TIME_HARDLANDING;
            BG_Scale(ps->velocity, factor, ps->velocity);
        }
        else
            BG_Scale(ps->velocity, PM_LANDING_SPEED_FACTOR, ps->velocity);
        PM_AddLandingEvent(ps, PM_DamageLandingForSurface(ps, pml), damage);
        return;
    }
    if (fallHeight <= 4.0f)
        return;
    if (fallHeight < 8.0f)
        PM_AddLandingEvent(ps, PM_LightLandingForSurface(ps, pml), surface);
    else if (fallHeight < 12.0f)
        PM_AddLandingEvent(ps, PM_MediumLandingForSurface(ps, pml), surface);
    else
    {
        BG_Scale(ps->velocity, PM_LANDING_SPEED_FACTOR, ps->velocity);
        // The event carries the view dip here, where the softer landings carry the surface type.
        PM_AddLandingEvent(ps, PM_HardLandingForSurface(ps, pml), viewDip);
    }
}

bool PM_CorrectAllSolid(pmove_t* pm, pml_t* pml, trace_t* trace)
{
    playerState_s* ps = pm->ps;
    for (const float* delta : CorrectSolidDeltas)
    {
        float point[3];
        for (int i = 0; i < 3; ++i)
            point[i] = ps->origin[i] + delta[i];
        // Start and end are the same point, so this only asks whether the box fits there.
        PM_playerTrace(pm, trace, point, pm->mins, pm->maxs, point, ps->clientNum, pm->tracemask);
        if (trace->startsolid)
            continue;
        BG_Copy(point, ps->origin);
        // From a spot one unit up, 1.25 down ends at the usual probe depth below the old origin. A
        // fraction of 0.4 sets him down half a unit. The caller goes on with this trace.
        float down[3] = {point[0], point[1], point[2] - 1.25f};
        PM_playerTrace(pm, trace, ps->origin, pm->mins, pm->maxs, down, ps->clientNum, pm->tracemask);
        pml->groundTrace = *trace;
        for (int i = 0; i < 3; ++i)
            ps->origin[i] = point[i] + trace->fraction * (down[i] - point[i]);
        return true;
    }
    PM_NoGround(ps, pml);
    Jump_ClearState(ps);
    return false;
}

void PM_GroundTraceMissed(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    trace_t trace;
    // The old groundEntityNum tells a player just leaving the ground from one already in the air,
    // so it is read before the reset below. Leaving looks 64 units down and plays the jump
    // animation if nothing is there. In both cases almostGroundPlane means ground within one unit,
    // since 64 / 64 is 1.
    if (ps->groundEntityNum != ENTITYNUM_NONE)
    {
        float point[3] = {ps->origin[0], ps->origin[1], ps->origin[2] - PM_LEDGE_DROP};
        PM_trace(pm, &trace, ps->origin, pm->mins, pm->maxs, point, ps->clientNum, pm->tracemask);
        if (trace.fraction == 1.0f)
        {
            PM_JumpAnim(pm, 1);
            pml->almostGroundPlane = 0;
        }
        else
            pml->almostGroundPlane = trace.fraction < 1.0f / 64.0f;
    }
    else
    {
        float point[3] = {ps->origin[0], ps->origin[1], ps->origin[2] - 1.0f};
        PM_trace(pm, &trace, ps->origin, pm->mins, pm->maxs, point, ps->clientNum, pm->tracemask);
        pml->almostGroundPlane = trace.fraction < 1.0f;
    }
    ps->groundEntityNum = ENTITYNUM_NONE;
    pml->groundPlane = 0;
    pml->walking = 0;
}

void PM_GroundTrace(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    float start[3] = {ps->origin[0], ps->origin[1], ps->origin[2] + PM_GROUND_PROBE};
    float point[3] = {ps->origin[0], ps->origin[1], ps->origin[2] - PM_GROUND_PROBE};
    trace_t trace;
    PM_playerTrace(pm, &trace, start, pm->mins, pm->maxs, point, ps->clientNum, pm->tracemask);
    pml->groundTrace = trace;
    // A successful correction rewrites trace, and the checks below continue with the new one.
    if (trace.allsolid && !PM_CorrectAllSolid(pm, pml, &trace))
    {
        resolve_collisions(*pm);
        return;
    }
    if (trace.startsolid)
    {
        // The raised start may overlap something that the origin itself clears, so the probe is
        // tried again from just below the origin before giving up the ground.
        float from[3] = {ps->origin[0], ps->origin[1], ps->origin[2] - 0.001f};
        PM_playerTrace(pm, &trace, from, pm->mins, pm->maxs, point, ps->clientNum, pm->tracemask);
        if (trace.startsolid)
        {
            PM_NoGround(ps, pml);
            return;
        }
        pml->groundTrace = trace;
    }
    if (trace.fraction == 1.0f)
    {
        PM_GroundTraceMissed(pm, pml);
        return;
    }
    // Rising and moving off the surface faster than 10 units per second counts as airborne
    // although the probe still hits; otherwise a jump would be caught by the floor it leaves.
    if (!(ps->pm_flags & PMF_LADDER) && ps->velocity[2] > 0.0f &&
        BG_Dot(ps->velocity, trace.normal.xyz()) > PM_KICKOFF_SPEED)
    {
        PM_JumpAnim(pm, 0);
        PM_NoGround(ps, pml);
        return;
    }
    int entityNum = Trace_GetEntityHitId(&trace) & 0xFFFF;
    bool walkable = trace.walkable && pmoveHandlers[pm->handler].isEntWalkable(pm->localClientNum, entityNum);
    if (!walkable)
    {
        // Touching a surface that cannot be walked on sets groundPlane without walking, so the
        // driver uses the air move.
        ps->groundEntityNum = ENTITYNUM_NONE;
        pml->groundPlane = 1;
        pml->almostGroundPlane = 1;
        pml->walking = 0;
        Jump_ClearState(ps);
        return;
    }
    pml->groundPlane = 1;
    pml->almostGroundPlane = 1;
    pml->walking = 1;
    // Must run before the entity is stored below, since ENTITYNUM_NONE is what marks the
    // touchdown.
    if (ps->groundEntityNum == ENTITYNUM_NONE)
        PM_CrashLand(ps, pml);
    ps->groundEntityNum = entityNum;
    PM_AddTouchEnt(pm, entityNum);
}
