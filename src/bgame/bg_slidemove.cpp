// Carries the player through the world for one slice: sweeps along the velocity, clipping it against
// every surface met (up to four sweeps), then tries the same from a step higher, drops back onto the
// ground, slows on steps and reports them to the view and the footsteps.
#include "bgame/bg_local.h"
#include "bgame/bg_vec.h"
#include "collision/collision.h"
#include "core/q_math.h"

#include <algorithm>
#include <cstdlib>

#include <cmath>

namespace
{
// Sweeps per slide. Each one that hits something adds at most one plane to the list.
constexpr int PM_MAX_BUMPS = 4;
constexpr int PM_MAX_CLIP_PLANES = 8;
// Cosine between two normals above which they count as one surface, about 2.6 degrees apart.
constexpr float PM_SAME_PLANE = 0.999f;
// Speed along a normal below which motion counts as running into the plane. It sits above zero so
// that motion nearly parallel to a surface is clipped too.
constexpr float PM_INTO_PLANE = 0.1f;
constexpr float PM_STEPSIZE = 18.0f;
constexpr float PM_STEPSIZE_PRONE = 10.0f;
// How far a player who had ground is pulled down after the move, which keeps him on the floor over
// descending steps and slopes.
constexpr float PM_STEP_DOWN_SNAP = 9.0f;
constexpr float PM_STEP_DOWN_MIN_NORMAL = 0.3f;
constexpr float PM_FLAT_GROUND_NORMAL = 0.9f;
constexpr float PM_STEP_SLOWDOWN = 0.8f;
constexpr float PM_PRONE_HALF_WIDTH = 15.0f;
constexpr float PM_PRONE_HEIGHT = 30.0f;
constexpr float PM_PRONE_FEET_DIST = 50.0f;
} // namespace

// Removes the part of the velocity along the normal and leaves a small push off the surface. With
// a dot product of -100 the backoff is -100.1, so the result moves away at 0.1. The dot product is
// taken before anything is written, so in and out may be the same array.
void PM_ClipVelocity(const float* in, const float* normal, float* out)
{
    float backoff = BG_Dot(in, normal);
    backoff = backoff - 0.001f * fabsf(backoff);
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] - backoff * normal[i];
}

// Tilts the velocity into the plane by changing z, then rescales it to its old length. On a slope
// with normal (-0.6, 0, 0.8), an input of (100, 0, 0) gets z = 75, the scale is sqrt(0.64) = 0.8,
// and the result is (80, 0, 60), again of length 100.
void PM_ProjectVelocity(const float* in, const float* normal, float* out)
{
    float lengthSq2D = in[0] * in[0] + in[1] * in[1];
    // A near-vertical plane would make the division blow up, and without horizontal motion there
    // is no heading to tilt.
    if (fabsf(normal[2]) < 0.001f || lengthSq2D == 0.0f)
    {
        BG_Copy(in, out);
        return;
    }
    float newZ = -(in[0] * normal[0] + in[1] * normal[1]) / normal[2];
    float adjusted[3] = {in[0], in[1], newZ};
    float ratio = (lengthSq2D + in[2] * in[2]) / (lengthSq2D + newZ * newZ);
    float lengthScale = ratio != 0.0f ? sqrtf(ratio) : 0.0f;
    // When none of these holds, out isn't written. The step code passes one array as both in and
    // out, so its velocity then stays as it was. That keeps a fall onto level ground, such as
    // (100, 0, -100), from being turned into extra horizontal speed.
    if (lengthScale < 1.0f || newZ < 0.0f || in[2] > 0.0f)
        BG_Scale(adjusted, lengthScale, out);
}

// Insertion sort of plane indices by their dot product with the velocity, lowest first, so
// permutation[0] is the plane run into hardest and its dot product is the result. Needs at least
// one plane and at most eight.
float PM_PermuteRestrictiveClipPlanes(const float* velocity, int planeCount, const float (*planes)[3],
                                      int* permutation)
{
    float parallel[PM_MAX_CLIP_PLANES];
    for (int i = 0; i < planeCount; ++i)
    {
        parallel[i] = BG_Dot(velocity, planes[i]);
        int at = i;
        while (at > 0 && parallel[permutation[at - 1]] >= parallel[i])
        {
            permutation[at] = permutation[at - 1];
            --at;
        }
        permutation[at] = i;
    }
    return parallel[permutation[0]];
}

// Moves the origin and leaves the clipped velocity in the player state. Returns 0 only when the
// first sweep ran its full length; PM_StepSlideMove takes any other value as a reason to try a
// step.
int PM_SlideMove(pmove_t* pm, pml_t* pml, int gravity)
{
    playerState_s* ps = pm->ps;
    float primal[3];
    float endVelocity[3];
    BG_Copy(ps->velocity, primal);
    BG_Copy(ps->velocity, endVelocity);
    if (gravity)
    {
        endVelocity[2] = ps->velocity[2] - static_cast<float>(ps->gravity) * pml->frametime;
        // The sweep uses the mean of the start and end speeds, while endVelocity carries the full
        // change. From rest, with gravity 800 and a 0.05 s frame, the player moves at -20 and ends
        // at -40.
        ps->velocity[2] = 0.5f * (ps->velocity[2] + endVelocity[2]);
        primal[2] = endVelocity[2];
        if (pml->groundPlane)
            PM_ClipVelocity(ps->velocity, pml->groundTrace.normal.xyz(), ps->velocity);
    }
    float time_left = pml->frametime;
    float planes[PM_MAX_CLIP_PLANES][3];
    int numplanes = 0;
    if (pml->groundPlane)
        BG_Copy(pml->groundTrace.normal.xyz(), planes[numplanes++]);
    // The starting direction is kept as a plane as well, so a clipped velocity that turns back
    // against it is caught like one that runs into a wall.
    Vec3NormalizeTo(ps->velocity, planes[numplanes++]);

    int bumpcount;
    for (bumpcount = 0; bumpcount < PM_MAX_BUMPS; ++bumpcount)
    {
        float end[3];
        BG_MA(ps->origin, time_left, ps->velocity, end);
        trace_t trace;
        PM_playerTrace(pm, &trace, ps->origin, pm->mins, pm->maxs, end, ps->clientNum, pm->tracemask);
        if (trace.allsolid)
        {
            // Stuck inside something: the origin stays put, and clearing z keeps falling speed
            // from building up.
            ps->velocity[2] = 0.0f;
            return 1;
        }
        if (trace.fraction > 0.0f)
        {
            for (int i = 0; i < 3; ++i)
                ps->origin[i] += trace.fraction * (end[i] - ps->origin[i]);
        }
        if (trace.fraction == 1.0f)
            break;
        PM_AddTouchEnt(pm, Trace_GetEntityHitId(&trace));
        // Only the unused part of the slice is left for the next sweep: 0.05 s with a hit at 0.4
        // leaves 0.03 s.
        time_left -= time_left * trace.fraction;
        if (numplanes >= PM_MAX_CLIP_PLANES)
        {
            BG_Clear(ps->velocity);
            return 1;
        }
        const float* normal = trace.normal.xyz();
        int i;
        for (i = 0; i < numplanes; ++i)
            if (BG_Dot(normal, planes[i]) > PM_SAME_PLANE)
                break;
        // Hitting a known plane again means clipping alone didn't free the player, so the velocity
        // is also nudged one unit along the normal, and no duplicate is stored.
        if (i < numplanes)
        {
            PM_ClipVelocity(ps->velocity, normal, ps->velocity);
            for (int k = 0; k < 3; ++k)
                ps->velocity[k] += normal[k];
            continue;
        }
        BG_Copy(normal, planes[numplanes++]);
        int permutation[PM_MAX_CLIP_PLANES];
        float d = PM_PermuteRestrictiveClipPlanes(ps->velocity, numplanes, planes, permutation);
        // The velocity already leaves every plane, so the next sweep can use it unchanged.
        if (d >= PM_INTO_PLANE)
            continue;
        // Keeps the hardest hit, so a later, softer contact doesn't lower it.
        if (-d > pml->impactSpeed)
            pml->impactSpeed = -d;
        const float* p0 = planes[permutation[0]];
        float clipVelocity[3];
        float endClipVelocity[3];
        // Both velocities go through the same clips: one drives the remaining sweeps, the other
        // becomes the final velocity when gravity applies.
        PM_ClipVelocity(ps->velocity, p0, clipVelocity);
        PM_ClipVelocity(endVelocity, p0, endClipVelocity);
        for (int j = 1; j < numplanes; ++j)
        {
            const float* pk = planes[permutation[j]];
            if (BG_Dot(clipVelocity, pk) >= PM_INTO_PLANE)
                continue;
            PM_ClipVelocity(clipVelocity, pk, clipVelocity);
            PM_ClipVelocity(endClipVelocity, pk, endClipVelocity);
            // Clipping against the second plane didn't push the motion back into the first, so no
            // crease has to be handled.
            if (BG_Dot(clipVelocity, p0) >= 0.0f)
                continue;
            // Running into the crease of two planes: only motion along it survives.
            float dir[3];
            BG_Cross(p0, pk, dir);
            float len = BG_Length(dir);
            // Parallel normals give a zero cross product; dividing by 1 then leaves a zero
            // direction.
            BG_Scale(dir, 1.0f / (len != 0.0f ? len : 1.0f), dir);
            BG_Scale(dir, BG_Dot(dir, ps->velocity), clipVelocity);
            BG_Scale(dir, BG_Dot(dir, endVelocity), endClipVelocity);
            for (int k = 1; k < numplanes; ++k)
            {
                if (k == j)
                    continue;
                // Motion along the crease still runs into a third plane, so the player is in a
                // corner and stops dead. The plane at index 0 needs no test, since the crease is
                // perpendicular to its normal.
                if (BG_Dot(clipVelocity, planes[permutation[k]]) < PM_INTO_PLANE)
                {
                    BG_Clear(ps->velocity);
                    return 1;
                }
            }
        }
        BG_Copy(clipVelocity, ps->velocity);
        BG_Copy(endClipVelocity, endVelocity);
    }
    if (gravity)
        BG_Copy(endVelocity, ps->velocity);
    // While pm_time runs, the velocity from before the clipping is put back, including any gravity
    // already added, so surfaces change the position but not the speed.
    if (ps->pm_time)
        BG_Copy(primal, ps->velocity);
    return bumpcount != 0;
}

// Undoes a move that leaves a prone player without room, restoring the origin and velocity the
// caller saved. Players who aren't prone pass without a check.
bool PM_VerifyPronePosition(pmove_t* pm, float* fallbackOrigin, float* fallbackVelocity)
{
    playerState_s* ps = pm->ps;
    if (!(ps->pm_flags & PMF_PRONE))
        return true;
    bool fits = BG_CheckProne(ps->clientNum, ps->origin, PM_PRONE_HALF_WIDTH, PM_PRONE_HEIGHT,
                              ps->proneDirection, &ps->fTorsoPitch, &ps->fWaistPitch, true, true, true,
                              pm->handler, PCT_CLIENT, PM_PRONE_FEET_DIST);
    if (!fits)
    {
        BG_Copy(fallbackOrigin, ps->origin);
        BG_Copy(fallbackVelocity, ps->velocity);
    }
    return fits;
}

static void PM_TakeFlatResult(playerState_s* ps, const float* down_o, const float* down_v)
{
    BG_Copy(down_o, ps->origin);
    BG_Copy(down_v, ps->velocity);
}

// Runs the flat slide first and keeps its result in down_o and down_v, then tries the raised path
// from the same start. The raised result stands only if it gets further along the starting
// velocity; otherwise the flat one is put back.
void PM_StepSlideMove(pmove_t* pm, pml_t* pml, int gravity)
{
    playerState_s* ps = pm->ps;
    bool hadGround;
    if (ps->pm_flags & PMF_LADDER)
    {
        hadGround = false;
        Jump_ClearState(ps);
    }
    else
    {
        hadGround = pml->groundPlane != 0;
        if (!hadGround && (ps->pm_flags & PMF_JUMPING) && ps->pm_time)
            Jump_ClearState(ps);
    }
    float start_o[3];
    float start_v[3];
    BG_Copy(ps->origin, start_o);
    BG_Copy(ps->velocity, start_v);
    int bumped = PM_SlideMove(pm, pml, gravity);
    float stepSize = (ps->pm_flags & PMF_PRONE) ? PM_STEPSIZE_PRONE : PM_STEPSIZE;
    bool jumping = false;
    if (ps->groundEntityNum == ENTITYNUM_NONE)
    {
        if ((ps->pm_flags & PMF_JUMPING) && ps->pm_time)
            Jump_ClearState(ps);
        // A jump may climb a ledge it bumps into, with the step height replaced by what
        // Jump_GetStepHeight stores.
        if (bumped && (ps->pm_flags & PMF_JUMPING) && Jump_GetStepHeight(ps, start_o, &stepSize))
        {
            if (stepSize < 1.0f)
                return;
            jumping = true;
        }
        // In the air, only such a jump or a climb up a ladder goes on to the step attempt.
        if (!jumping && !((ps->pm_flags & PMF_LADDER) && ps->velocity[2] > 0.0f))
            return;
    }
    float down_o[3];
    float down_v[3];
    BG_Copy(ps->origin, down_o);
    BG_Copy(ps->velocity, down_v);
    float flat[2] = {down_o[0] - start_o[0], down_o[1] - start_o[1]};

    trace_t trace;
    float stepAmount = 0.0f;
    if (bumped || (pml->groundPlane && pml->groundTrace.normal[2] < PM_FLAT_GROUND_NORMAL))
    {
        float up[3] = {start_o[0], start_o[1], start_o[2] + stepSize + 1.0f};
        PM_playerTrace(pm, &trace, start_o, pm->mins, pm->maxs, up, ps->clientNum, pm->tracemask);
        // The probe goes one unit higher than the step and that unit is taken off again, leaving
        // clearance overhead. With an 18 unit step, a free probe gives 18 and one blocked halfway
        // gives 0.5 * 19 - 1 = 8.5.
        stepAmount = trace.fraction * (stepSize + 1.0f) - 1.0f;
        if (stepAmount < 1.0f)
            stepAmount = 0.0f;
        else
        {
            // The second slide must begin from the saved start, since the first one has already
            // changed both origin and velocity.
            BG_Copy(start_o, ps->origin);
            ps->origin[2] += stepAmount;
            BG_Copy(start_v, ps->velocity);
            PM_SlideMove(pm, pml, gravity);
        }
    }
    if (hadGround || stepAmount != 0.0f)
    {
        float down[3];
        BG_Copy(ps->origin, down);
        // Takes back the rise, plus the snap distance if the player had ground.
        down[2] -= stepAmount + (hadGround ? PM_STEP_DOWN_SNAP : 0.0f);
        PM_playerTrace(pm, &trace, ps->origin, pm->mins, pm->maxs, down, ps->clientNum, pm->tracemask);
        if (Trace_GetEntityHitId(&trace) == 0)
        {
            // Never step onto the first player.
            PM_TakeFlatResult(ps, down_o, down_v);
            return;
        }
        if (trace.fraction < 1.0f)
        {
            if (!trace.walkable && trace.normal[2] < PM_STEP_DOWN_MIN_NORMAL)
            {
                PM_TakeFlatResult(ps, down_o, down_v);
                return;
            }
            for (int i = 0; i < 3; ++i)
                ps->origin[i] += trace.fraction * (down[i] - ps->origin[i]);
            PM_ProjectVelocity(ps->velocity, trace.normal.xyz(), ps->velocity);
        }
        else if (stepAmount != 0.0f)
            ps->origin[2] -= stepAmount;
    }
    float step[2] = {ps->origin[0] - start_o[0], ps->origin[1] - start_o[1]};
    // Progress is measured along the starting velocity. Without a rise the drop was purely
    // vertical, so both sides are equal and the flat result is taken, then snapped to the ground
    // again below.
    if (step[0] * start_v[0] + step[1] * start_v[1] <= flat[0] * start_v[0] + flat[1] * start_v[1] + 0.001f ||
        (jumping && Jump_IsPlayerAboveMax(ps)))
    {
        PM_TakeFlatResult(ps, down_o, down_v);
        if (hadGround)
        {
            float down[3] = {ps->origin[0], ps->origin[1], ps->origin[2] - PM_STEP_DOWN_SNAP};
            PM_playerTrace(pm, &trace, ps->origin, pm->mins, pm->maxs, down, ps->clientNum, pm->tracemask);
            if (trace.fraction < 1.0f)
            {
                for (int i = 0; i < 3; ++i)
                    ps->origin[i] += trace.fraction * (down[i] - ps->origin[i]);
                PM_ClipVelocity(ps->velocity, trace.normal.xyz(), ps->velocity);
            }
        }
    }
    if (jumping)
        Jump_ClampVelocity(ps, down_o);
    if (!hadGround || ps->pm_type >= PM_DEAD)
        return;
    if (!PM_VerifyPronePosition(pm, start_o, start_v))
        return;
    float dz = ps->origin[2] - down_o[2];
    if (fabsf(dz) <= 0.5f)
        return;
    // Rounds to the nearest unit, downwards moves included: 3.6 becomes 4 and -0.6 becomes -1.
    int iDelta = static_cast<int>(floorf(dz + 0.5f));
    if (!iDelta)
        return;
    // The stamp lets a given command time add to the view offset once; running the same command
    // again leaves it alone. A stamp more than a second ahead is treated as stale.
    if (pm->viewChangeTime < ps->commandTime || pm->viewChangeTime > ps->commandTime + 1000)
    {
        pm->viewChange += dz;
        pm->viewChangeTime = ps->commandTime;
    }
    // The higher the step, the less speed is kept: 9 of 18 units leaves 0.6 and a full step leaves
    // 0.2. The height here is measured from the start of the move, not from the flat result as
    // above.
    float keep =
        (1.0f - PM_STEP_SLOWDOWN) + PM_STEP_SLOWDOWN * (1.0f - fabsf(ps->origin[2] - start_o[2]) / stepSize);
    BG_Scale(ps->velocity, keep, ps->velocity);
    // The horizontal speed has to be recomputed because the velocity was just scaled.
    pm->xyspeed = sqrtf(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
    if (abs(iDelta) > 3 && ps->groundEntityNum != ENTITYNUM_NONE && PM_ShouldMakeFootsteps(pm))
    {
        int old = ps->bobCycle;
        // Larger steps advance the walk cycle further, up to a cap: 4 units add 2.5 and 8 or more
        // add 5, on top of the fixed 7. The mask wraps the cycle at 256, so 250 + 12 becomes 6.
        float add = 1.25f * static_cast<float>(std::min(abs(iDelta) / 2, 4));
        ps->bobCycle = static_cast<int>(static_cast<float>(old) + 7.0f + add) & 0xFF;
        PM_FootstepEvent(pm, pml, old, ps->bobCycle, 1);
    }
}
