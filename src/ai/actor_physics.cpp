// The actor body movement: ground trace, walk, air, step and slide moves over cached capsule traces,
// and the footsteps and foliage sounds of the frame just moved.
#include "ai/actor_physics.h"

#include "ai/ai_actor.h"
#include "bgame/bg_dvars.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "game/g_events.h"
#include "game/g_trace.h"

#include <cmath>
#include <cstring>

// Moves one body per call through the collision world, then makes the noise of that movement.
// Actor_Physics binds the record to g_pPhys, resets g_apl and traces the ground; that result and
// the physics type choose a move. Walking, falling and z-only moves end in a slide that is retried
// from a step higher when something is hit. The helpers take no body argument and share these two
// globals, so one move must finish before another begins. Actor_PostPhysics comes after the move,
// since it reads the position, velocity, ground entity and mode left behind.
actor_physics_t* g_pPhys;
// Actor_Physics returns for a resting body before it resets this, so the contents may then belong
// to the body moved before. The footstep and foliage code does not read it.
actor_physics_local_t g_apl;

namespace
{
constexpr float AIPHYS_OVERBOUNCE = 1.001f;
constexpr int AIPHYS_MAX_BUMPS = 4;
// On ground, the ground normal and the starting direction take two slots, leaving three for
// surfaces hit during the slide.
constexpr int AIPHYS_MAX_CLIP_PLANES = 5;
constexpr float AIPHYS_STEP_HEIGHT = 18.0f;
constexpr float AIPHYS_PRONE_STEP_HEIGHT = 10.0f;
constexpr float AIPHYS_GROUND_PROBE = 0.25f;
constexpr int AIPHYS_FOOTSTEP_PERIOD = 500; // ms
constexpr int AIPHYS_PROXIMITY_MASK = 0x283C013;
constexpr float AIPHYS_PROXIMITY_MARGIN[3] = {70.0f, 70.0f, 20.0f};
constexpr int CONTENTS_BODY_BIT = 0x2000000;
// A lower limit on the z of a unit normal, about 72 degrees of slope. It is applied beside the
// trace's own walkable flag, not in place of it.
constexpr float MIN_WALK_NORMAL = 0.3f;

// One cache per actor slot, kept outside the plain body record; the generation tells a cache built from
// a clip map that is gone since.
colgeom_visitor_inlined_t<AI_PHYS_PROXIMITY_PRIMS> s_proximity[MAX_GAME_ACTORS];
unsigned int s_proximityGeneration[MAX_GAME_ACTORS];

// The mode each entity's body last moved with. The move step resets the record's mode once the move is
// done, before the frame's footsteps are counted; they go by the mode the body actually moved with.
aiphys_t s_movedType[MAX_GENTITIES];

// With its minimum above its maximum the box contains no point. Zeroed bounds would instead
// describe a real point at the world origin.
void EmptyCache(colgeom_visitor_inlined_t<AI_PHYS_PROXIMITY_PRIMS>* cache)
{
    cache->nprims = 0;
    for (int i = 0; i < 3; ++i)
    {
        cache->m_mn[i] = 1e38f;
        cache->m_mx[i] = -1e38f;
    }
}

// The cache's primitives for the box swept from start to end; none (the whole world answers) without a
// cache or when it overflowed.
void AIPhys_UpdateProximity(const float* start, const float* end, const col_prim_t** prims, int* nprims)
{
    *prims = nullptr;
    *nprims = 0;
    colgeom_visitor_inlined_t<AI_PHYS_PROXIMITY_PRIMS>* cache = g_pPhys->proximity_data;
    if (!cache)
        return;
    // The slot is recovered from the cache's position in the array. A cache outside the array has
    // no generation entry and skips the stale check.
    const std::ptrdiff_t slot = cache - s_proximity;
    if (slot >= 0 && slot < MAX_GAME_ACTORS && s_proximityGeneration[slot] != cm_mapGeneration)
    {
        EmptyCache(cache);
        s_proximityGeneration[slot] = cm_mapGeneration;
    }
    float lo[3];
    float hi[3];
    for (int i = 0; i < 3; ++i)
    {
        // The body box need not be centred on its origin, so the sweep runs between box centres.
        // With z from 0 to 72, center and half are both 36; a move from z 100 down to 82 gives 81
        // to 173, the swept box plus one unit on each side.
        const float center = (g_pPhys->vMins[i] + g_pPhys->vMaxs[i]) * 0.5f;
        const float half = g_pPhys->vMaxs[i] - center;
        const float a = start[i] + center;
        const float b = end[i] + center;
        lo[i] = fminf(a, b) - half - 1.0f;
        hi[i] = fmaxf(a, b) + half + 1.0f;
    }
    colgeom_visitor_t& visitor = *cache;
    visitor.update(lo, hi, AIPHYS_PROXIMITY_MASK, AIPHYS_PROXIMITY_MARGIN);
    // A count equal to the capacity cannot be told from an overflow, so an exactly full cache is
    // given up too.
    if (cache->nprims == AI_PHYS_PROXIMITY_PRIMS)
        cache->nprims = 0;
    *prims = cache->prims;
    *nprims = cache->nprims;
}

// The cached region is built from the record's vMins and vMaxs, not from the mins and maxs passed
// in, so a caller must not pass a box that reaches outside the body's own.
void AIPhys_Trace(trace_t* results, const float* start, const float* mins, const float* maxs,
                  const float* end, int contentMask)
{
    const col_prim_t* prims;
    int nprims;
    AIPhys_UpdateProximity(start, end, &prims, &nprims);
    G_TraceCapsule(results, start, mins, maxs, end, g_pPhys->iEntNum, contentMask, prims, nprims);
}

// A trace with the body's box and the move's mask; endpos = start + fraction * (end - start).
void AIPhys_BodyTrace(trace_t* results, const float* start, const float* end, float* endpos)
{
    // The mask is read from g_apl rather than the record, so once the ground trace has dropped the
    // body bit, the later traces of this move ignore bodies as well.
    AIPhys_Trace(results, start, g_pPhys->vMins, g_pPhys->vMaxs, end, g_apl.iTraceMask);
    for (int i = 0; i < 3; ++i)
        endpos[i] = start[i] + results->fraction * (end[i] - start[i]);
}

// Stores where the body stood, not the contact point, and just the horizontal part of the normal.
// A null normal leaves the previous vHitNormal in place. The callers first test iHitEntnum for
// ENTITYNUM_NONE, so the first obstacle of a slide is the one kept.
void RecordBlock(int entnum, const float* normal, uint8_t stuck)
{
    g_pPhys->iHitEntnum = entnum;
    g_pPhys->vHitOrigin[0] = g_pPhys->vOrigin[0];
    g_pPhys->vHitOrigin[1] = g_pPhys->vOrigin[1];
    if (normal)
    {
        g_pPhys->vHitNormal[0] = normal[0];
        g_pPhys->vHitNormal[1] = normal[1];
    }
    g_pPhys->bStuck = stuck;
}

// A level floor or ceiling has a normal such as (0, 0, 1), which gives no sideways direction to
// record for an obstacle.
bool HasHorizontalPart(const float* normal)
{
    return normal[0] != 0.0f || normal[1] != 0.0f;
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Velocity from the wish delta over the frame time; a frame of no time moves nothing.
float PerSecond(float delta)
{
    // A delta of 10 units over 0.05 seconds gives 200 units per second.
    return g_apl.fFrameTime > 0.0f ? delta / g_apl.fFrameTime : 0.0f;
}

// The team whose actors hear this body's footsteps, as team flags.
int FootstepListeners(int entnum)
{
    const gentity_s* ent = &g_entities[entnum];
    int team = TEAM_FREE;
    if (ent->sentient)
    {
        if (ent->sentient->eTeam == TEAM_AXIS)
            team = TEAM_ALLIES;
        else if (ent->sentient->eTeam == TEAM_ALLIES)
            team = TEAM_AXIS;
    }
    // A body without a sentient, or of neither of the two opposing teams, yields the TEAM_FREE
    // bit.
    return 1 << team;
}
} // namespace

// The returned pointer refers to static storage, so the caller does not own it. The index must be
// below MAX_GAME_ACTORS. Stamping the current generation keeps the next trace from emptying the
// cache again.
colgeom_visitor_inlined_t<AI_PHYS_PROXIMITY_PRIMS>* Actor_ResetProximityCache(int index)
{
    EmptyCache(&s_proximity[index]);
    s_proximityGeneration[index] = cm_mapGeneration;
    return &s_proximity[index];
}

// Builds the list of distinct entities touched in this move. The world and "none" are left out,
// repeats are skipped, and once the list is full further entities are dropped while the earlier
// ones stay.
void AIPhys_AddTouchEnt(int entityNum)
{
    if (entityNum == ENTITYNUM_WORLD || entityNum == ENTITYNUM_NONE)
        return;
    if (g_pPhys->iNumTouch == MAXTOUCH)
        return;
    for (int i = 0; i < g_pPhys->iNumTouch; ++i)
    {
        if (g_pPhys->iTouchEnts[i] == entityNum)
            return;
    }
    g_pPhys->iTouchEnts[g_pPhys->iNumTouch++] = entityNum;
}

void AIPhys_ClipVelocity(const float* in, const float* normal, bool isWalkable, float* out, float overbounce)
{
    // Motion at least as horizontal as it is vertical loses its own z and gets the one that lies
    // in the slope. With normal (0.6, 0, 0.8), (100, 0, 0) becomes (80, 0, -60), still 100 long. z
    // is computed before out is written because callers pass the same array as in and out.
    if (isWalkable && in[0] * in[0] + in[1] * in[1] >= in[2] * in[2])
    {
        // Along walkable ground the horizontal direction stays and the height follows the slope.
        const float z = -(in[0] * normal[0] + in[1] * normal[1]);
        out[0] = in[0] * normal[2];
        out[1] = in[1] * normal[2];
        out[2] = z;
        return;
    }
    // The two cases both end just outside the plane: a speed of -100 along the normal has -100.1
    // removed, and +100 has about 99.9 removed, each leaving about 0.1 outward.
    float backoff = Dot(in, normal);
    if (backoff < 0.0f)
        backoff *= overbounce;
    else
        backoff /= overbounce;
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] - backoff * normal[i];
}

// Decides what the body stands on and sets groundEntNum, bGroundPlane and bIsWalking together,
// which select and shape the move that follows. It may also shift vOrigin vertically.
void AIPhys_GroundTrace()
{
    float start[3] = {g_pPhys->vOrigin[0], g_pPhys->vOrigin[1], g_pPhys->vOrigin[2] + AIPHYS_GROUND_PROBE};
    float end[3] = {g_pPhys->vOrigin[0], g_pPhys->vOrigin[1], g_pPhys->vOrigin[2]};
    // A body on the ground and not rising searches a full step down, so it follows stairs and
    // slopes instead of going airborne at each edge. With a step of 18 and z at 100, ground at 90
    // is found and snapped to. A rising or airborne body looks just 0.25 down, so it is not pulled
    // to the floor early.
    if (g_pPhys->vVelocity[2] <= 0.0f && g_pPhys->groundEntNum != ENTITYNUM_NONE)
        end[2] -= g_apl.stepheight;
    else
        end[2] -= AIPHYS_GROUND_PROBE;

    trace_t& trace = g_apl.groundTrace;
    float endpos[3];
    AIPhys_BodyTrace(&trace, start, end, endpos);
    if (trace.startsolid)
    {
        if (trace.contents & CONTENTS_BODY_BIT)
        {
            // Standing in another body: it is touched, and bodies are ignored for the rest of the move.
            AIPhys_AddTouchEnt(Trace_GetEntityHitId(&trace));
            g_apl.iTraceMask &= ~CONTENTS_BODY_BIT;
            AIPhys_BodyTrace(&trace, start, end, endpos);
        }
        // The first start was raised by 0.25, which can poke into a low ceiling, so the unraised
        // origin gets a try before the body counts as stuck.
        if (trace.startsolid)
            AIPhys_BodyTrace(&trace, g_pPhys->vOrigin, end, endpos);
        // Stuck bodies take the walking path without a ground plane, which keeps WalkMove from
        // returning early when no motion is wished. The startsolid left in groundTrace lets the
        // slide report failure if its first trace is in solid too.
        if (trace.startsolid)
        {
            g_pPhys->groundEntNum = static_cast<uint16_t>(Trace_GetEntityHitId(&trace));
            g_apl.bGroundPlane = 0;
            g_apl.bIsWalking = 1;
            return;
        }
    }

    if (trace.fraction == 1.0f)
    {
        g_pPhys->groundEntNum = ENTITYNUM_NONE;
        g_apl.bGroundPlane = 0;
        g_apl.bIsWalking = 0;
        return;
    }

    // A body leaving the surface at more than 10 units per second is in the air even though ground
    // is close. Running up a ramp is not caught, because velocity along the slope has almost no
    // part along its normal.
    if (g_pPhys->vVelocity[2] > 0.0f && Dot(g_pPhys->vVelocity, trace.normal.xyz()) > 10.0f)
    {
        g_pPhys->groundEntNum = ENTITYNUM_NONE;
        g_apl.bGroundPlane = 0;
        g_apl.bIsWalking = 0;
        return;
    }

    const int hitEnt = Trace_GetEntityHitId(&trace);
    // Since the trace began above the origin, endpos can lie slightly higher than the body.
    // Outside the z-only mode that small rise is ignored.
    if (trace.walkable)
    {
        // Snapped down onto the ground; lifted onto it only in the z-only mode.
        if (endpos[2] < g_pPhys->vOrigin[2] || g_pPhys->ePhysicsType == AIPHYS_ZONLY_PHYSICS_RELATIVE)
            g_pPhys->vOrigin[2] = endpos[2];
        g_apl.bGroundPlane = 1;
        g_apl.bIsWalking = 1;
        g_pPhys->groundEntNum = static_cast<uint16_t>(hitEnt);
        AIPhys_AddTouchEnt(hitEnt);
        return;
    }

    // Too steep to stand on: with no ground entity the body falls, but bGroundPlane stays set so
    // that its velocity is clipped to slide down the surface.
    g_pPhys->groundEntNum = ENTITYNUM_NONE;
    g_apl.bGroundPlane = 1;
    g_apl.bIsWalking = 0;
    if (g_pPhys->iHitEntnum == ENTITYNUM_NONE && HasHorizontalPart(trace.normal.xyz()))
        RecordBlock(hitEnt, trace.normal.xyz(), 0);
}

// Moves the body for the frame time, bending its velocity at each surface hit and spending the
// remaining time in the new direction. gravity adds falling speed; zonly then leaves the velocity
// unclipped by the ground at the start.
SlideMoveResult AIPhys_SlideMove(int gravity, int zonly)
{
    float* velocity = g_pPhys->vVelocity;
    float endVelocity[3] = {velocity[0], velocity[1], velocity[2]};
    const float* groundNormal = g_apl.groundTrace.normal.xyz();
    if (gravity)
    {
        endVelocity[2] -= g_pPhys->fGravity * g_apl.fFrameTime;
        // The move uses the mean of the start and end speeds, the exact distance under constant
        // acceleration. From rest, with gravity 800 and 0.05 seconds, it moves at -20 while
        // endVelocity holds -40 for the next frame.
        velocity[2] = (velocity[2] + endVelocity[2]) * 0.5f;
        if (g_apl.bGroundPlane && !zonly)
            AIPhys_ClipVelocity(velocity, groundNormal, g_apl.groundTrace.walkable, velocity,
                                AIPHYS_OVERBOUNCE);
    }

    float timeLeft = g_apl.fFrameTime;
    float planes[AIPHYS_MAX_CLIP_PLANES][3];
    bool walkable[AIPHYS_MAX_CLIP_PLANES];
    int numplanes = 0;
    // The ground is entered as if already hit, so a wall cannot deflect the body into the floor.
    if (g_apl.bGroundPlane)
    {
        for (int k = 0; k < 3; ++k)
            planes[numplanes][k] = groundNormal[k];
        walkable[numplanes++] = g_apl.groundTrace.walkable;
    }
    // The starting direction counts as a plane too, so deflections cannot turn the body back
    // against its original motion.
    Vec3NormalizeTo(velocity, planes[numplanes]);
    walkable[numplanes++] = velocity[2] > 0.7f;

    int bumpcount = 0;
    for (; bumpcount < AIPHYS_MAX_BUMPS; ++bumpcount)
    {
        float end[3];
        for (int k = 0; k < 3; ++k)
            end[k] = g_pPhys->vOrigin[k] + timeLeft * velocity[k];
        trace_t trace;
        float endpos[3];
        AIPhys_BodyTrace(&trace, g_pPhys->vOrigin, end, endpos);
        if (trace.fraction > 0.0f)
        {
            for (int k = 0; k < 3; ++k)
                g_pPhys->vOrigin[k] = endpos[k];
        }
        // Leaving here before the increment makes bumpcount the number of hits so far; zero at the
        // end means an unobstructed move.
        if (trace.fraction == 1.0f)
            break;

        const int hitEnt = Trace_GetEntityHitId(&trace);
        if (trace.startsolid)
        {
            // Vertical speed is dropped so that falling does not build up while the body is stuck.
            // Failure is reported if the ground trace was also stuck; otherwise this counts as a
            // clipped move.
            velocity[2] = 0.0f;
            if (bumpcount == 0 && g_apl.groundTrace.startsolid)
                return SLIDEMOVE_FAIL;
            if (g_pPhys->iHitEntnum == ENTITYNUM_NONE)
                RecordBlock(hitEnt, nullptr, 1);
            return SLIDEMOVE_CLIPPED;
        }

        g_pPhys->bDeflected = 1;
        const float* normal = trace.normal.xyz();
        // Walkable surfaces are not obstacles, so they are left out of the block record here.
        if (!trace.walkable && g_pPhys->iHitEntnum == ENTITYNUM_NONE && HasHorizontalPart(normal))
            RecordBlock(hitEnt, normal, 0);
        AIPhys_AddTouchEnt(hitEnt);
        // With 0.05 seconds left and a hit at fraction 0.4, 0.03 seconds remain.
        timeLeft -= timeLeft * trace.fraction;

        // No slot is left for another surface, so the body stops rather than slide against planes
        // it cannot check.
        if (numplanes >= AIPHYS_MAX_CLIP_PLANES)
        {
            velocity[0] = velocity[1] = velocity[2] = 0.0f;
            return SLIDEMOVE_CLIPPED;
        }

        // The same plane hit again: nudge off it instead of clipping.
        bool samePlane = false;
        for (int i = 0; i < numplanes; ++i)
        {
            // Normals within about 8 degrees of each other count as one plane. Clipping again
            // would change little, so the velocity is pushed one unit along the normal, and the
            // try still uses up a bump.
            if (Dot(normal, planes[i]) > 0.99f)
            {
                samePlane = true;
                break;
            }
        }
        if (samePlane)
        {
            if (trace.fraction == 0.0f && g_pPhys->iHitEntnum == ENTITYNUM_NONE)
                RecordBlock(hitEnt, normal, 0);
            for (int k = 0; k < 3; ++k)
                velocity[k] += normal[k];
            continue;
        }

        for (int k = 0; k < 3; ++k)
            planes[numplanes][k] = normal[k];
        walkable[numplanes++] = trace.walkable;

        // Resolves the first plane the velocity runs into, checks the result against the others,
        // then breaks so the next bump traces along the new velocity.
        for (int i = 0; i < numplanes; ++i)
        {
            const float into = Dot(velocity, planes[i]);
            if (into >= 0.1f)
                continue;
            if (-into > g_apl.fImpactSpeed)
                g_apl.fImpactSpeed = -into;
            float clipVelocity[3];
            float endClipVelocity[3];
            // The velocity used for moving and the one kept after gravity are clipped alike, so
            // the speed handed to the next frame respects the same surfaces.
            AIPhys_ClipVelocity(velocity, planes[i], walkable[i], clipVelocity, AIPHYS_OVERBOUNCE);
            AIPhys_ClipVelocity(endVelocity, planes[i], walkable[i], endClipVelocity, AIPHYS_OVERBOUNCE);
            for (int j = 0; j < numplanes; ++j)
            {
                if (j == i || Dot(clipVelocity, planes[j]) >= 0.1f)
                    continue;
                AIPhys_ClipVelocity(clipVelocity, planes[j], walkable[j], clipVelocity, AIPHYS_OVERBOUNCE);
                AIPhys_ClipVelocity(endClipVelocity, planes[j], walkable[j], endClipVelocity,
                                    AIPHYS_OVERBOUNCE);
                // If clipping to the second plane did not turn the motion back into the first,
                // both are satisfied and no crease is needed.
                if (Dot(clipVelocity, planes[i]) >= 0.0f)
                    continue;
                // Caught between two planes: slide along their crease.
                float crease[3] = {planes[i][1] * planes[j][2] - planes[i][2] * planes[j][1],
                                   planes[i][2] * planes[j][0] - planes[i][0] * planes[j][2],
                                   planes[i][0] * planes[j][1] - planes[i][1] * planes[j][0]};
                Vec3NormalizeTo(crease, crease);
                // The original velocity is projected, not the twice-clipped one. For walls (1, 0,
                // 0) and (0, 1, 0) the crease is vertical, so (-100, -100, -20) becomes (0, 0,
                // -20).
                const float d = Dot(crease, velocity);
                const float de = Dot(crease, endVelocity);
                for (int k = 0; k < 3; ++k)
                {
                    clipVelocity[k] = crease[k] * d;
                    endClipVelocity[k] = crease[k] * de;
                }
                for (int m = 0; m < numplanes; ++m)
                {
                    if (m == i || m == j)
                        continue;
                    // The crease itself runs into a third plane, as in a corner, so no direction
                    // is left and the body stops.
                    if (Dot(clipVelocity, planes[m]) < 0.1f)
                    {
                        velocity[0] = velocity[1] = velocity[2] = 0.0f;
                        return SLIDEMOVE_CLIPPED;
                    }
                }
            }
            if (g_pPhys->iHitEntnum == ENTITYNUM_NONE)
            {
                // With no obstacle recorded yet, the horizontal change in velocity stands in for a
                // normal. It points away from the surface but is not of unit length: (-100, 0)
                // clipped to (0.1, 0) records (100.1, 0).
                const float change[2] = {clipVelocity[0] - velocity[0], clipVelocity[1] - velocity[1]};
                RecordBlock(hitEnt, change, 0);
            }
            for (int k = 0; k < 3; ++k)
            {
                velocity[k] = clipVelocity[k];
                endVelocity[k] = endClipVelocity[k];
            }
            break;
        }
    }

    // Replaces the averaged speed with the full speed at the end of the frame; otherwise half of
    // each frame's gravity would be lost.
    if (gravity)
    {
        for (int k = 0; k < 3; ++k)
            velocity[k] = endVelocity[k];
    }
    return bumpcount != 0 ? SLIDEMOVE_CLIPPED : SLIDEMOVE_COMPLETE;
}

// Tries a plain slide first. If it was clipped, the body is put back at the start, lifted by up to
// a step, slid again with the original velocity and lowered. The stepped result stands unless that
// slide fails or the landing is too steep.
int AIPhys_StepSlideMove(int gravity, int zonly)
{
    float startOrigin[3];
    float startVelocity[3];
    for (int k = 0; k < 3; ++k)
    {
        startOrigin[k] = g_pPhys->vOrigin[k];
        startVelocity[k] = g_pPhys->vVelocity[k];
    }
    const SlideMoveResult first = AIPhys_SlideMove(gravity, zonly);
    if (first == SLIDEMOVE_COMPLETE)
        return 1;
    if (first == SLIDEMOVE_FAIL)
        return 0;

    trace_t trace;
    float endpos[3];
    if (g_pPhys->vVelocity[2] > 0.0f && !g_apl.bIsWalking)
    {
        // Rising in the air: no step unless walkable ground lies within a step below the start.
        const float down[3] = {startOrigin[0], startOrigin[1], startOrigin[2] - g_apl.stepheight};
        AIPhys_BodyTrace(&trace, startOrigin, down, endpos);
        if (trace.fraction == 1.0f || !trace.walkable)
            return 1;
    }

    const float up[3] = {startOrigin[0], startOrigin[1], startOrigin[2] + g_apl.stepheight};
    trace_t upTrace;
    float upEnd[3];
    AIPhys_BodyTrace(&upTrace, startOrigin, up, upEnd);
    if (upTrace.allsolid)
        return upTrace.fraction != 0.0f ? 1 : 0;

    // Both records are saved whole because the second slide also changes the touch list, block
    // record, impact speed and deflection flag, not just position and velocity.
    const actor_physics_t unstepped = *g_pPhys;
    const actor_physics_local_t unsteppedLocal = g_apl;
    // Cleared so that the second slide can record its own obstacle. The raised body is off the
    // ground, so the old ground normal must neither clip its velocity nor take a plane slot.
    g_pPhys->iHitEntnum = ENTITYNUM_NONE;
    g_apl.bGroundPlane = 0;
    for (int k = 0; k < 3; ++k)
    {
        g_pPhys->vOrigin[k] = upEnd[k];
        g_pPhys->vVelocity[k] = startVelocity[k];
    }
    if (AIPhys_SlideMove(gravity, zonly) == SLIDEMOVE_FAIL)
    {
        *g_pPhys = unstepped;
        g_apl = unsteppedLocal;
        return 1;
    }

    // Lowers by the height really gained: under a ceiling that allowed 7 units of an 18 unit step,
    // the body comes down 7.
    const float climbed = upEnd[2] - startOrigin[2];
    const float down[3] = {g_pPhys->vOrigin[0], g_pPhys->vOrigin[1], g_pPhys->vOrigin[2] - climbed};
    AIPhys_BodyTrace(&trace, g_pPhys->vOrigin, down, endpos);
    if (!trace.startsolid)
    {
        for (int k = 0; k < 3; ++k)
            g_pPhys->vOrigin[k] = endpos[k];
    }
    if (trace.fraction < 1.0f)
    {
        if (trace.normal[2] < MIN_WALK_NORMAL)
        {
            // Stepped onto something too steep: the unstepped slide stands.
            *g_pPhys = unstepped;
            g_apl = unsteppedLocal;
            return 1;
        }
        AIPhys_ClipVelocity(g_pPhys->vVelocity, trace.normal.xyz(), trace.walkable, g_pPhys->vVelocity,
                            AIPHYS_OVERBOUNCE);
        // The body must end higher than both its start and the plain slide. Walking up a ramp
        // raises both results alike, whereas a ledge of 8 that stopped the plain slide at 0 passes
        // the test.
        if (g_pPhys->vOrigin[2] > startOrigin[2] + 0.1f && g_pPhys->vOrigin[2] > unstepped.vOrigin[2] + 0.1f)
            g_pPhys->iHitEntnum = ENTITYNUM_NONE; // stepped over what blocked it
    }
    return 1;
}

// Takes the speed from the wish alone, lays it along the ground and restores its length. Crossing
// a slope with normal (0.6, 0, 0.8) sideways at 100 is clipped to 80 and scaled back to 100. A
// result that no longer points the wished way is not scaled up.
int AIPhys_WalkMove()
{
    float* velocity = g_pPhys->vVelocity;
    velocity[0] = PerSecond(g_pPhys->vWishDelta[0]);
    velocity[1] = PerSecond(g_pPhys->vWishDelta[1]);
    velocity[2] = 0.0f;
    const float wished[2] = {velocity[0], velocity[1]};
    const float speed = sqrtf(wished[0] * wished[0] + wished[1] * wished[1]);
    AIPhys_ClipVelocity(velocity, g_apl.groundTrace.normal.xyz(), g_apl.groundTrace.walkable, velocity,
                        AIPHYS_OVERBOUNCE);
    if (velocity[0] * wished[0] + velocity[1] * wished[1] > 0.0f)
    {
        Vec3NormalizeTo(velocity, velocity);
        for (int k = 0; k < 3; ++k)
            velocity[k] *= speed;
    }
    // Standing still on ground needs no slide. A stuck body has no ground plane, so it goes on and
    // can report failure.
    if (velocity[0] == 0.0f && velocity[1] == 0.0f && g_apl.bGroundPlane)
        return 1;
    return AIPhys_StepSlideMove(0, 0);
}

// The wish delta is not used in the air; the body keeps its velocity, first bent along any steep
// surface under it.
int AIPhys_AirMove()
{
    if (g_apl.bGroundPlane)
        AIPhys_ClipVelocity(g_pPhys->vVelocity, g_apl.groundTrace.normal.xyz(), g_apl.groundTrace.walkable,
                            g_pPhys->vVelocity, AIPHYS_OVERBOUNCE);
    return AIPhys_StepSlideMove(1, 0);
}

// Horizontal motion follows the wish, while vertical speed restarts at zero each frame, so falling
// does not accelerate from frame to frame.
int AIPhys_ZOnlyPhysicsMove()
{
    g_pPhys->vVelocity[0] = PerSecond(g_pPhys->vWishDelta[0]);
    g_pPhys->vVelocity[1] = PerSecond(g_pPhys->vWishDelta[1]);
    g_pPhys->vVelocity[2] = 0.0f;
    return AIPhys_StepSlideMove(1, 1);
}

// Slides along walls without trying a step. The value is a SlideMoveResult, where 0 means
// unobstructed, unlike the other moves; Actor_Physics ignores it.
int AIPhys_NoGravityMove()
{
    for (int k = 0; k < 3; ++k)
        g_pPhys->vVelocity[k] = PerSecond(g_pPhys->vWishDelta[k]);
    return AIPhys_SlideMove(0, 1);
}

// Adds the wish delta straight to the origin without a trace and leaves the velocity as it was.
int AIPhys_NoClipMove()
{
    for (int k = 0; k < 3; ++k)
        g_pPhys->vOrigin[k] += g_pPhys->vWishDelta[k];
    return 1;
}

int Actor_Physics(actor_physics_t* pPhys)
{
    g_pPhys = pPhys;
    pPhys->iHitEntnum = ENTITYNUM_NONE;
    pPhys->iNumTouch = 0;
    pPhys->bDeflected = 0;
    // Noted before the early return below, so that a body at rest also has its mode on record for
    // the footsteps.
    if (pPhys->iEntNum >= 0 && pPhys->iEntNum < MAX_GENTITIES)
        s_movedType[pPhys->iEntNum] = pPhys->ePhysicsType;
    // A body at rest on the world skips all traces and keeps the ground plane and surface values
    // of its last full move. Resting on another entity does not qualify, since that entity may
    // move.
    if (pPhys->groundEntNum == ENTITYNUM_WORLD && pPhys->vWishDelta[0] == 0.0f &&
        pPhys->vWishDelta[1] == 0.0f && pPhys->vWishDelta[2] == 0.0f)
    {
        pPhys->vVelocity[0] = pPhys->vVelocity[1] = pPhys->vVelocity[2] = 0.0f;
        return 1;
    }

    g_apl = {};
    g_apl.iTraceMask = pPhys->iTraceMask;
    for (int k = 0; k < 3; ++k)
    {
        g_apl.vPrevOrigin[k] = pPhys->vOrigin[k];
        g_apl.vPrevVelocity[k] = pPhys->vVelocity[k];
    }
    g_apl.fFrameTime = static_cast<float>(pPhys->iMsec) * 0.001f;
    g_apl.stepheight = pPhys->prone ? AIPHYS_PRONE_STEP_HEIGHT : AIPHYS_STEP_HEIGHT;
    pPhys->bHasGroundPlane = 0;
    pPhys->groundplaneSlope = 0.0f;

    if (pPhys->ePhysicsType == AIPHYS_NOCLIP)
    {
        AIPhys_NoClipMove();
        return 1;
    }
    // This mode skips the ground trace, so the zeroed g_apl tells the slide there is no ground
    // plane.
    if (pPhys->ePhysicsType == AIPHYS_NOGRAVITY)
    {
        AIPhys_NoGravityMove();
        return 1;
    }

    // Must come before the choice of move, which depends on bIsWalking, and may already have
    // lowered the body onto the ground.
    AIPhys_GroundTrace();
    int result;
    if (pPhys->ePhysicsType == AIPHYS_ZONLY_PHYSICS_RELATIVE)
        result = AIPhys_ZOnlyPhysicsMove();
    else if (g_apl.bIsWalking)
        result = AIPhys_WalkMove();
    else
        result = AIPhys_AirMove();

    if (g_apl.bGroundPlane && g_apl.groundTrace.normal[2] >= MIN_WALK_NORMAL)
    {
        pPhys->bHasGroundPlane = 1;
        // The slope is kept as the z of the normal: 1 is level, and smaller values are steeper.
        pPhys->groundplaneSlope = g_apl.groundTrace.normal[2];
        // The surface type sits in five bits from bit 20 up, so flags of 0x500000 give 5.
        pPhys->iSurfaceType = (g_apl.groundTrace.surfaceFlags >> 20) & 31;
    }
    else
    {
        pPhys->iSurfaceType = 0;
    }
    return result;
}

void AIPhys_Footsteps()
{
    const int timer = g_pPhys->iFootstepTimer;
    // The timer is written back only at the end, so leaving the ground or using another mode
    // restarts the count from zero.
    g_pPhys->iFootstepTimer = 0;
    if (g_pPhys->groundEntNum == ENTITYNUM_NONE)
        return;
    aiphys_t type = g_pPhys->ePhysicsType;
    if (type == AIPHYS_BAD && g_pPhys->iEntNum >= 0 && g_pPhys->iEntNum < MAX_GENTITIES)
        type = s_movedType[g_pPhys->iEntNum];
    if (type != AIPHYS_NORMAL_ABSOLUTE && type != AIPHYS_NORMAL_RELATIVE &&
        type != AIPHYS_ZONLY_PHYSICS_RELATIVE)
        return;
    int next = timer + g_pPhys->iMsec;
    if (next >= AIPHYS_FOOTSTEP_PERIOD)
    {
        gentity_s* ent = &g_entities[g_pPhys->iEntNum];
        Actor_BroadcastPointEvent(ent, AI_EV_FOOTSTEP, FootstepListeners(g_pPhys->iEntNum), g_pPhys->vOrigin,
                                  0.0f);
        // The remainder carries over to keep the rhythm even: 480 plus a 50 ms frame triggers a
        // step and leaves 30.
        next %= AIPHYS_FOOTSTEP_PERIOD;
    }
    g_pPhys->iFootstepTimer = next;
}

void AIPhys_FoliageSounds()
{
    const float speed =
        sqrtf(g_pPhys->vVelocity[0] * g_pPhys->vVelocity[0] + g_pPhys->vVelocity[1] * g_pPhys->vVelocity[1]);
    const float minSpeed = bg_foliagesnd_minspeed->current.value;
    if (speed < minSpeed)
    {
        // After moving slowly for long enough the last sound time is forgotten, so the next quick
        // movement need not wait out an interval counted from that sound.
        if (g_pPhys->foliageSoundTime + bg_foliagesnd_resetinterval->current.integer < level.time)
            g_pPhys->foliageSoundTime = 0;
        return;
    }
    // A speed range of no width counts as fast at once.
    const float range = bg_foliagesnd_maxspeed->current.value - minSpeed;
    float fraction = range > 0.0f ? (speed - minSpeed) / range : 1.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;
    const float slow = static_cast<float>(bg_foliagesnd_slowinterval->current.integer);
    const float fast = static_cast<float>(bg_foliagesnd_fastinterval->current.integer);
    // Blends between the two intervals by speed: with 1000 slow, 500 fast and a fraction of 0.5,
    // sounds are at least 750 ms apart.
    const int interval = static_cast<int>(slow + fraction * (fast - slow));
    if (g_pPhys->foliageSoundTime + interval >= level.time)
        return;

    float mins[3];
    float maxs[3];
    // The test box is smaller than the body, so merely brushing foliage with its edge makes no
    // sound.
    for (int k = 0; k < 3; ++k)
    {
        mins[k] = g_pPhys->vMins[k] * 0.75f;
        maxs[k] = g_pPhys->vMaxs[k] * 0.75f;
    }
    maxs[2] = g_pPhys->vMaxs[2] * 0.9f;
    trace_t trace;
    // Start and end are the same point, which makes this an overlap test answered by startsolid.
    AIPhys_Trace(&trace, g_pPhys->vOrigin, mins, maxs, g_pPhys->vOrigin, CONTENTS_FOLIAGE);
    if (trace.startsolid)
    {
        G_AddEvent(&g_entities[g_pPhys->iEntNum], EV_FOLIAGE_SOUND, 0);
        // Stamped just when a sound is made, so a quick body outside foliage keeps testing and is
        // heard as soon as it enters.
        g_pPhys->foliageSoundTime = level.time;
    }
}

void Actor_PostPhysics(actor_physics_t* pPhys)
{
    // Bound again because other bodies may have been moved since this one. Footsteps need a living
    // body, whereas foliage also sounds for a dead one.
    g_pPhys = pPhys;
    if (pPhys->bIsAlive)
        AIPhys_Footsteps();
    AIPhys_FoliageSounds();
}
