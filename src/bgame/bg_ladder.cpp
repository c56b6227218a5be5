// Ladders: catching a ladder surface ahead (or behind, while hanging on it in the air) and one move
// on it, climbing with forward input and sliding sideways with side input.
#include "bgame/bg_local.h"
#include "bgame/bg_vec.h"
#include "core/q_angles.h"
#include "core/q_math.h"

#include <algorithm>
#include <cmath>

namespace
{
// Decides each move whether the player holds a ladder and moves them on it. PM_CheckLadderMove
// probes for a ladder surface, stores its normal in vLadderVec and sets PMF_LADDER; PM_LadderMove
// then relies on that normal for its sideways axis, its pull towards the ladder and the body's
// direction. Losing a ladder sets PMF_LADDER_FALL, which refuses a new catch until the player
// walks.
constexpr float LADDER_PROBE_WALKING = 8.0f;
constexpr float LADDER_PROBE_AIR = 30.0f;
constexpr float LADDER_BOX_SHRINK = 6.0f;
constexpr float LADDER_BOX_FLOOR = 8.0f;
constexpr int LADDER_AFTER_JUMP_MSEC = 300;
constexpr float LADDER_CLIMB_SCALE = 0.5f;
constexpr float LADDER_SIDE_SCALE = 0.2f;
constexpr float pm_ladder_accelerate = 9.0f;
constexpr float pm_ladderfriction = 16.0f;
constexpr float LADDER_PUSH_IN = 50.0f;
constexpr int LADDER_MOVEMENTDIR_LIMIT = 75;

// Narrows the body by 6 units per side and lifts its bottom to 8, so -15..15 becomes -9..9. The
// max keeps the top from falling below the bottom.
void LadderBox(const pmove_t* pm, float* mins, float* maxs)
{
    mins[0] = pm->mins[0] + LADDER_BOX_SHRINK;
    mins[1] = pm->mins[1] + LADDER_BOX_SHRINK;
    mins[2] = LADDER_BOX_FLOOR;
    maxs[0] = pm->maxs[0] - LADDER_BOX_SHRINK;
    maxs[1] = pm->maxs[1] - LADDER_BOX_SHRINK;
    maxs[2] = std::max(pm->maxs[2], LADDER_BOX_FLOOR);
}

// Leaves the result in trace even on failure; the caller takes the surface normal from it.
bool ProbeLadder(pmove_t* pm, const float* dir, float dist, trace_t* trace)
{
    playerState_s* ps = pm->ps;
    float mins[3], maxs[3];
    LadderBox(pm, mins, maxs);
    float end[3];
    BG_MA(ps->origin, dist, dir, end);
    PM_playerTrace(pm, trace, ps->origin, mins, maxs, end, ps->clientNum, pm->tracemask);
    return trace->fraction < 1.0f && (trace->surfaceFlags & SURF_LADDER);
}
} // namespace

void PM_SetLadderFlag(playerState_s* ps)
{
    ps->pm_flags |= PMF_LADDER;
}

void PM_ClearLadderFlag(playerState_s* ps)
{
    // The fall flag is set just when a ladder was really held, so calling this off a ladder
    // changes nothing.
    if (ps->pm_flags & PMF_LADDER)
    {
        ps->pm_flags &= ~PMF_LADDER;
        ps->pm_flags |= PMF_LADDER_FALL;
    }
}

void PM_CheckLadderMove(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    // Must precede the PMF_LADDER_FALL test below, or a player who has landed would still be
    // refused in this call.
    if (pml->walking)
        ps->pm_flags &= ~PMF_LADDER_FALL;
    // A hard landing or knockback blocks a new catch while its timer runs, but does not shake off
    // a player already on the ladder.
    if (ps->pm_time && !(ps->pm_flags & PMF_LADDER) &&
        (ps->pm_flags & (PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK)))
        return;
    float dist = pml->walking ? LADDER_PROBE_WALKING : LADDER_PROBE_AIR;
    bool hangingInAir = (ps->pm_flags & PMF_LADDER) && ps->groundEntityNum == ENTITYNUM_NONE;
    float dir[3];
    // While hanging, the probe follows the stored normal inward, so looking away does not lose the
    // ladder.
    if (hangingInAir)
        BG_Scale(ps->vLadderVec, -1.0f, dir);
    else
    {
        dir[0] = pml->forward[0];
        dir[1] = pml->forward[1];
        dir[2] = 0.0f;
        Vec3NormalizeTo(dir, dir);
    }
    if (ps->pm_type == PM_DEAD || ps->pm_type == PM_DEAD_LINKED)
    {
        ps->groundEntityNum = ENTITYNUM_NONE;
        pml->walking = 0;
        pml->groundPlane = 0;
        pml->almostGroundPlane = 0;
        PM_ClearLadderFlag(ps);
        return;
    }
    // The jump delay keeps the 30 unit air probe from catching the ladder just jumped from: a jump
    // at 10000 blocks it through 10299.
    if ((ps->pm_flags & PMF_LADDER_FALL) || PM_GetEffectiveStance(ps) == PM_STANCE_PRONE ||
        pm->cmd.serverTime - ps->jumpTime < LADDER_AFTER_JUMP_MSEC)
    {
        PM_ClearLadderFlag(ps);
        return;
    }
    trace_t trace;
    // On the ground the player must press forward to catch or keep a ladder; in the air, contact
    // is enough.
    if (ProbeLadder(pm, dir, dist, &trace) && (!pml->walking || pm->cmd.forwardmove > 0))
    {
        if (ps->pm_flags & PMF_LADDER)
            return;
        BG_Copy(trace.normal.xyz(), ps->vLadderVec);
        float into[3];
        BG_Scale(ps->vLadderVec, -1.0f, into);
        // Probes again straight into the surface, since the first hit may have come at a slant. If
        // this misses, the normal is stored but the flag stays clear.
        if (ProbeLadder(pm, into, dist, &trace))
            PM_SetLadderFlag(ps);
        return;
    }
    PM_ClearLadderFlag(ps);
    if (hangingInAir)
        BG_AnimScriptEvent(ps, ANIM_ET_JUMP, 0, 1);
}

void PM_LadderMove(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    // A jump has already pushed the player off and cleared the ladder flag, so the rest of the
    // move is an air move.
    if (Jump_Check(pm, pml))
    {
        PM_AirMove(pm, pml);
        return;
    }
    float forward[3] = {pml->forward[0], pml->forward[1], 0.0f};
    Vec3NormalizeTo(forward, forward);
    // The normal turned a quarter round: (1,0) gives (0,1), which is to the right of a player
    // facing the ladder.
    float side[3] = {-ps->vLadderVec[1], ps->vLadderVec[0], 0.0f};
    Vec3NormalizeTo(side, side);

    usercmd_s cmd = pm->cmd;
    float scale = PM_CmdScale(ps, &cmd);
    float wishvel[3];
    BG_Scale(side, LADDER_SIDE_SCALE * scale * static_cast<float>(pm->cmd.rightmove), wishvel);
    // Climbing follows the sign of the input, not the view pitch. At scale 1, input 127 asks for
    // 63.5 units per second up, and 127 sideways for 25.4.
    wishvel[2] = LADDER_CLIMB_SCALE * scale * static_cast<float>(pm->cmd.forwardmove);
    float wishdir[3];
    float wishspeed = Vec3NormalizeTo(wishvel, wishdir);
    PM_Accelerate(ps, pml, wishdir, wishspeed, pm_ladder_accelerate);

    if (!pm->cmd.forwardmove)
    {
        // Without input the climb stops at gravity rate, never turning round.
        float decay = static_cast<float>(ps->gravity) * pml->frametime;
        if (ps->velocity[2] > 0.0f)
            ps->velocity[2] = std::max(ps->velocity[2] - decay, 0.0f);
        else
            ps->velocity[2] = std::min(ps->velocity[2] + decay, 0.0f);
    }
    if (!pm->cmd.rightmove)
    {
        float v = side[0] * ps->velocity[0] + side[1] * ps->velocity[1];
        if (v != 0.0f)
        {
            float drop = pm_ladderfriction * v * pml->frametime;
            // Removes at least 1 unit per second, so small speeds reach zero instead of shrinking
            // forever.
            if (fabsf(drop) < 1.0f)
                drop = v < 0.0f ? -1.0f : 1.0f;
            // Capping the drop at v stops the slide without reversing it. At 0.05 s, v 50 loses
            // 40; from 0.0625 s on, the friction alone takes all of v.
            if (fabsf(v) <= fabsf(pm_ladderfriction * v * pml->frametime) || fabsf(v) <= fabsf(drop))
                drop = v;
            ps->velocity[0] -= drop * side[0];
            ps->velocity[1] -= drop * side[1];
        }
    }
    if (!pml->walking)
    {
        // Takes out the speed towards or away from the ladder first, so the push below does not
        // build up from move to move.
        float into = ps->velocity[0] * ps->vLadderVec[0] + ps->velocity[1] * ps->vLadderVec[1];
        ps->velocity[0] -= into * ps->vLadderVec[0];
        ps->velocity[1] -= into * ps->vLadderVec[1];
        float horizontal = sqrtf(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
        // A mainly vertical climb is pressed against the ladder to keep contact; a player at rest
        // is not pushed.
        if (BG_LengthSq(ps->velocity) != 0.0f && horizontal <= fabsf(ps->velocity[2]))
        {
            ps->velocity[0] -= LADDER_PUSH_IN * ps->vLadderVec[0];
            ps->velocity[1] -= LADDER_PUSH_IN * ps->vLadderVec[1];
        }
    }
    PM_StepSlideMove(pm, pml, 0);
    // 0 when the view faces the ladder. With the normal at yaw 0 and the view at yaw 90, the
    // difference of 90 is clamped to 75.
    int d = static_cast<int>(AngleDelta(vectoyaw(ps->vLadderVec) + 180.0f, ps->viewangles[1]));
    ps->movementDir = std::clamp(d, -LADDER_MOVEMENTDIR_LIMIT, LADDER_MOVEMENTDIR_LIMIT);
}
