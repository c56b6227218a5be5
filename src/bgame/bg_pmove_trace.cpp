// Every collision query of the move: a box sweep through the handler's trace callback against the
// primitives cached around the player, the body rule of the player trace, touched entities, the two
// clearance tests of the stance code, and the last-resort push out of geometry.
#include "bgame/bg_local.h"
#include "bgame/bg_vec.h"
#include "collision/collision.h"

#include <cmath>

#ifdef BRANDVELL_TEST_HOOKS
bool pm_proximityCacheOff;
int pm_proximityRebuilds;
#endif

namespace
{
// The swept box is widened this much so that a primitive just touching it is still listed.
constexpr float PM_TRACE_FUDGE = 1.0f;
// Whatever a trace's own mask, the cache lists every primitive a player trace could meet.
constexpr int PM_PROXIMITY_MASK = 0x0381C813;
constexpr float PM_PROXIMITY_EXPAND[3] = {70.0f, 70.0f, 20.0f};
// Just above the box's half width, so one push clears a wall the box touches.
constexpr float PM_PUSH_RADIUS = 15.001f;
constexpr float PM_PLAYER_MINS[3] = {-15.0f, -15.0f, 0.0f};
constexpr float PM_PLAYER_MAXS[3] = {15.0f, 15.0f, 70.0f};
constexpr float PM_CROUCH_HEIGHT = 50.0f;
} // namespace

void PM_UpdateProximity(pmove_t* pm, const float* start, const float* mins, const float* maxs,
                        const float* end)
{
    colgeom_visitor_inlined_t<PM_PROXIMITY_PRIMS>& cache = pm->proximity_data;
    if (pm->proximity_generation != cm_mapGeneration)
    {
        // Built from a clip map since shut down, whose memory may be gone: rebuilt whatever the box.
        cache.nprims = 0;
        for (int i = 0; i < 3; ++i)
        {
            cache.m_mn[i] = 1e38f;
            cache.m_mx[i] = -1e38f;
        }
        pm->proximity_generation = cm_mapGeneration;
    }
#ifdef BRANDVELL_TEST_HOOKS
    if (pm_proximityCacheOff)
    {
        cache.nprims = 0;
        return;
    }
    float oldMn[3] = {cache.m_mn[0], cache.m_mn[1], cache.m_mn[2]};
    int oldMask = cache.m_mask;
#endif
    float lo[3];
    float hi[3];
    for (int i = 0; i < 3; ++i)
    {
        float center = 0.5f * mins[i] + 0.5f * maxs[i];
        float half = maxs[i] - center;
        float a = start[i] + center;
        float b = end[i] + center;
        lo[i] = fminf(a, b) - half - PM_TRACE_FUDGE;
        hi[i] = fmaxf(a, b) + half + PM_TRACE_FUDGE;
    }
    colgeom_visitor_t& visitor = cache;
    visitor.update(lo, hi, PM_PROXIMITY_MASK, PM_PROXIMITY_EXPAND);
#ifdef BRANDVELL_TEST_HOOKS
    if (oldMask != cache.m_mask || oldMn[0] != cache.m_mn[0] || oldMn[1] != cache.m_mn[1] ||
        oldMn[2] != cache.m_mn[2])
        ++pm_proximityRebuilds;
#endif
    if (cache.nprims == PM_PROXIMITY_PRIMS)
        cache.nprims = 0; // overflowed: the whole world answers until the next rebuild
}

static void PM_TraceCached(const pmove_t* pm, trace_t* results, const float* start, const float* mins,
                           const float* maxs, const float* end, int passEntityNum, int contentMask)
{
    pmoveHandlers[pm->handler].trace(results, start, mins, maxs, end, passEntityNum, contentMask,
                                     pm->proximity_data.prims, pm->proximity_data.nprims);
}

void PM_trace(pmove_t* pm, trace_t* results, const float* start, const float* mins, const float* maxs,
              const float* end, int passEntityNum, int contentMask)
{
    PM_UpdateProximity(pm, start, mins, maxs, end);
    PM_TraceCached(pm, results, start, mins, maxs, end, passEntityNum, contentMask);
}

void PM_playerTrace(pmove_t* pm, trace_t* results, const float* start, const float* mins, const float* maxs,
                    const float* end, int passEntityNum, int contentMask)
{
    PM_trace(pm, results, start, mins, maxs, end, passEntityNum, contentMask);
    if (!results->startsolid || !(results->contents & CONTENTS_BODY_BITS))
        return;
    // Started inside another body: from now on this move passes through bodies.
    PM_AddTouchEnt(pm, Trace_GetEntityHitId(results) & 0xFFFF);
    pm->tracemask &= ~CONTENTS_BODY_BITS;
    PM_TraceCached(pm, results, start, mins, maxs, end, passEntityNum, contentMask & ~CONTENTS_BODY_BITS);
}

void PM_AddTouchEnt(pmove_t* pm, int entityNum)
{
    if (entityNum == ENTITYNUM_WORLD || pm->numtouch >= MAXTOUCH)
        return;
    for (int i = 0; i < pm->numtouch; ++i)
        if (pm->touchents[i] == entityNum)
            return;
    pm->touchents[pm->numtouch++] = entityNum;
}

bool PM_CanCrouch(playerState_s* ps, pmove_t* pm)
{
    if (!(ps->pm_flags & PMF_PRONE))
        return true;
    pm->maxs[2] = PM_CROUCH_HEIGHT;
    trace_t trace;
    PM_trace(pm, &trace, ps->origin, pm->mins, pm->maxs, ps->origin, ps->clientNum,
             pm->tracemask & ~CONTENTS_BODY_BITS);
    return !trace.allsolid;
}

bool PM_CanStand(playerState_s* ps, pmove_t* pm)
{
    if (!(ps->pm_flags & (PMF_PRONE | PMF_DUCKED)))
        return true;
    trace_t trace;
    PM_trace(pm, &trace, ps->origin, PM_PLAYER_MINS, PM_PLAYER_MAXS, ps->origin, ps->clientNum,
             pm->tracemask & ~CONTENTS_BODY_BITS);
    return !trace.allsolid;
}

int push_in_world(pmove_t& pm, float radius)
{
    playerState_s* ps = pm.ps;
    const float heights[3] = {radius, 0.5f * pm.maxs[2], pm.maxs[2] - radius};
    for (float h : heights)
    {
        float center[3] = {ps->origin[0], ps->origin[1], ps->origin[2] + h};
        float pushed[3];
        collide_sphere(center, radius, pushed, pm.proximity_data.prims, pm.proximity_data.nprims);
        ps->origin[0] = pushed[0];
        ps->origin[1] = pushed[1];
        ps->origin[2] = pushed[2] - h;
    }
    return 0;
}

void resolve_collisions(pmove_t& pm)
{
    playerState_s* ps = pm.ps;
    float oldPos[3];
    BG_Copy(ps->origin, oldPos);
    push_in_world(pm, PM_PUSH_RADIUS);
    float newPos[3];
    BG_Copy(ps->origin, newPos);
    float moved[3] = {newPos[0] - oldPos[0], newPos[1] - oldPos[1], newPos[2] - oldPos[2]};
    if (BG_Length(moved) <= PM_PUSH_RADIUS)
        return;
    // A long push may have crossed a wall: step back where a raised line to the new place is blocked.
    float offs = 0.333f * (pm.maxs[2] - pm.mins[2]);
    for (int pass = 0; pass < 2; ++pass)
    {
        oldPos[2] += offs;
        newPos[2] += offs;
        if (collide_segment(oldPos, newPos, pm.proximity_data.prims, pm.proximity_data.nprims))
            BG_Copy(oldPos, ps->origin);
    }
}
