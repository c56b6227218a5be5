// The jump: a take-off speed that lifts the body exactly "jump_height", the push off a ladder, the
// optional slowdown after landing, and the top of the arc that steps in the air may not pass.
#include "bgame/bg_local.h"
#include "bgame/bg_vec.h"
#include "core/dvar.h"
#include "core/q_math.h"

#include <algorithm>
#include <cmath>

// Runs a jump from button press to landing. Jump_Check tests the player's state and the button,
// then has Jump_Start set the speed, adds the jump event and, on a ladder, applies the push-off.
// jumpOriginZ, stored at take-off, gives the step and clamp functions the top of the arc. pm_time
// is shared between the landing slowdown, which sets it, and Jump_Start, which reads it to weaken
// a jump made too soon. The other functions dereference the dvar pointers directly, so
// Jump_RegisterDvars must run first.
const dvar_s* jump_height;
const dvar_s* jump_stepSize;
const dvar_s* jump_slowdownEnable;
const dvar_s* jump_ladderPushVel;
const dvar_s* jump_spreadAdd;

namespace
{
constexpr int JUMP_MIN_INTERVAL_MSEC = 500;
constexpr int JUMP_LAND_SLOWDOWN_MSEC = 1800;
constexpr int JUMP_HIGH_LAND_SLOWDOWN_MSEC = 1200;
constexpr float JUMP_LOW_LANDING = 18.0f;
constexpr float JUMP_LOW_LAND_SCALE = 0.65f;
constexpr float JUMP_HIGH_LAND_SCALE = 0.5f;
constexpr int JUMP_LAND_FACTOR_MSEC = 1700;
constexpr float JUMP_LADDER_KEEP_VERTICAL = 0.75f;
constexpr float JUMP_MIN_REMAINING_HEIGHT = 0.1f;
constexpr int JUMP_LADDER_SURFACE = 21; // wood
constexpr float AIM_SPREAD_MAX = 255.0f;

// Meaningful while jumpOriginZ holds a take-off height; after Jump_ClearState the result is
// jump_height above world zero.
float ArcTop(const playerState_s* ps)
{
    return ps->jumpOriginZ + jump_height->current.value;
}
} // namespace

void Jump_RegisterDvars()
{
    jump_height = Dvar_RegisterFloat("jump_height", 39.0f, 0.0f, 1000.0f, 0x2180,
                                     "The maximum height of a player's jump");
    jump_stepSize = Dvar_RegisterFloat("jump_stepSize", 18.0f, 0.0f, 64.0f, 0x2180,
                                       "The maximum step up to the top of a jump arc");
    jump_slowdownEnable =
        Dvar_RegisterBool("jump_slowdownEnable", false, 0x2180, "Slow player movement after jumping");
    jump_ladderPushVel = Dvar_RegisterFloat("jump_ladderPushVel", 128.0f, 0.0f, 1024.0f, 0x2180,
                                            "The velocity of a jump off of a ladder");
    jump_spreadAdd = Dvar_RegisterFloat("jump_spreadAdd", 64.0f, 0.0f, 512.0f, 0x2180,
                                        "The amount of spread scale to add as a side effect of jumping");
}

// Leaves pm_time alone, so ending the jump state does not stop a running timer.
void Jump_ClearState(playerState_s* ps)
{
    ps->pm_flags &= ~PMF_JUMPING;
    ps->jumpOriginZ = 0.0f;
}

void Jump_ActivateSlowdown(playerState_s* ps)
{
    // A running timer wins, so repeated calls cannot prolong the slowdown.
    if (ps->pm_time)
        return;
    ps->pm_flags |= PMF_JUMPING;
    ps->pm_time = JUMP_LAND_SLOWDOWN_MSEC;
}

float Jump_GetSlowdownFriction(const playerState_s* ps)
{
    if (!jump_slowdownEnable->current.enabled)
        return 1.0f;
    if (ps->pm_time >= JUMP_LAND_FACTOR_MSEC)
        return 2.5f;
    // Linear from 1.0 at pm_time 0 to 2.5 at 1700, where it meets the branch above without a step;
    // 850 gives 1.75.
    return 1.0f + 1.5f * static_cast<float>(ps->pm_time) / static_cast<float>(JUMP_LAND_FACTOR_MSEC);
}

float Jump_GetLandFactor(const playerState_s* ps)
{
    return Jump_GetSlowdownFriction(ps);
}

float Jump_ReduceFriction(playerState_s* ps)
{
    if (ps->pm_time > JUMP_LAND_SLOWDOWN_MSEC)
    {
        Jump_ClearState(ps);
        return 1.0f;
    }
    return Jump_GetSlowdownFriction(ps);
}

// Starts the landing timer once: a pm_time between 1 and 1800 means it already runs, and the scale
// stays 1.
float Jump_ApplySlowdown(playerState_s* ps)
{
    float scale = 1.0f;
    if (ps->pm_time > JUMP_LAND_SLOWDOWN_MSEC)
    {
        Jump_ClearState(ps);
        scale = JUMP_LOW_LAND_SCALE;
    }
    else if (!ps->pm_time)
    {
        // Coming down less than 18 units above the take-off height keeps 65% of the speed for the
        // longer timer; landing higher up keeps 50% for the shorter one.
        if (ps->origin[2] < ps->jumpOriginZ + JUMP_LOW_LANDING)
        {
            ps->pm_time = JUMP_LAND_SLOWDOWN_MSEC;
            scale = JUMP_LOW_LAND_SCALE;
        }
        else
        {
            ps->pm_time = JUMP_HIGH_LAND_SLOWDOWN_MSEC;
            scale = JUMP_HIGH_LAND_SCALE;
        }
    }
    // The dvar gates just the velocity change; the timer and the returned scale are set either
    // way.
    if (jump_slowdownEnable->current.enabled)
        BG_Scale(ps->velocity, scale, ps->velocity);
    return scale;
}

void Jump_Start(pmove_t* pm, pml_t* pml, float height)
{
    playerState_s* ps = pm->ps;
    // From v squared = 2gh: height 39 at gravity 800 gives 62400, a take-off speed of about 250.
    float velocitySqrd = 2.0f * height * static_cast<float>(ps->gravity);
    // Dividing the squared speed divides the height itself: factor 2.5 turns 39 units into 15.6.
    // This must read the flag and pm_time before both are overwritten below.
    if ((ps->pm_flags & PMF_JUMPING) && ps->pm_time <= JUMP_LAND_SLOWDOWN_MSEC)
        velocitySqrd /= Jump_GetLandFactor(ps);
    pml->groundPlane = 0;
    pml->walking = 0;
    ps->groundEntityNum = ENTITYNUM_NONE;
    ps->jumpTime = pm->cmd.serverTime;
    ps->jumpOriginZ = ps->origin[2];
    // A zero or negative product would give no valid root, so it becomes no lift.
    ps->velocity[2] = velocitySqrd > 0.0f ? sqrtf(velocitySqrd) : 0.0f;
    ps->pm_flags &= ~(PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK);
    ps->pm_flags |= PMF_JUMPING;
    ps->pm_time = 0;
    ps->sprintState.sprintButtonUpRequired = 0;
    ps->aimSpreadScale = std::min(ps->aimSpreadScale + jump_spreadAdd->current.value, AIM_SPREAD_MAX);
}

void Jump_PushOffLadder(playerState_s* ps, pml_t* pml)
{
    // Height goes with the square of speed, so 0.75 of the speed leaves about 56% of the jump
    // height.
    ps->velocity[2] *= JUMP_LADDER_KEEP_VERTICAL;
    float dir[3] = {pml->forward[0], pml->forward[1], 0.0f};
    Vec3NormalizeTo(dir, dir);
    if (BG_Dot(pml->forward, ps->vLadderVec) < 0.0f)
    {
        // Looking into the ladder: push off along the mirror image of the view.
        float d = BG_Dot(dir, ps->vLadderVec);
        // Reflects dir about the ladder's normal: with normal (1,0,0) and dir (-1,0,0), d is -1
        // and dir becomes (1,0,0), straight away from the ladder.
        BG_MA(dir, -2.0f * d, ps->vLadderVec, dir);
        Vec3NormalizeTo(dir, dir);
    }
    // Replaces the horizontal velocity instead of adding to it, so climbing sideways does not
    // alter the push.
    ps->velocity[0] = jump_ladderPushVel->current.value * dir[0];
    ps->velocity[1] = jump_ladderPushVel->current.value * dir[1];
    // Cleared directly and not through PM_ClearLadderFlag, which would set PMF_LADDER_FALL and
    // block catching a ladder until the player walks.
    ps->pm_flags &= ~PMF_LADDER;
}

void Jump_AddSurfaceEvent(playerState_s* ps, pml_t* pml)
{
    if (ps->pm_flags & PMF_LADDER)
    {
        BG_AddPredictableEventToPlayerstate(EV_JUMP, JUMP_LADDER_SURFACE, ps);
        return;
    }
    int surface = PM_GroundSurfaceType(ps, pml);
    if (surface)
        BG_AddPredictableEventToPlayerstate(EV_JUMP, surface, ps);
}

int Jump_Check(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    if ((ps->pm_flags & PMF_NO_JUMP) || pm->cmd.serverTime - ps->jumpTime < JUMP_MIN_INTERVAL_MSEC ||
        (ps->pm_flags & (PMF_RESPAWNED | PMF_MANTLE)) || ps->pm_type == PM_DEAD ||
        ps->pm_type == PM_DEAD_LINKED || PM_GetEffectiveStance(ps) != PM_STANCE_STAND ||
        !(pm->cmd.buttons & BUTTON_JUMP))
        return 0;
    if (pm->oldcmd.buttons & BUTTON_JUMP)
    {
        pm->cmd.buttons &= ~BUTTON_JUMP; // a jump needs a fresh press
        return 0;
    }
    Jump_Start(pm, pml, jump_height->current.value);
    // Must come before the push-off, which clears the ladder flag that this call tests.
    Jump_AddSurfaceEvent(ps, pml);
    if (ps->pm_flags & PMF_LADDER)
        Jump_PushOffLadder(ps, pml);
    BG_AnimScriptEvent(ps, pm->cmd.forwardmove < 0 ? ANIM_ET_JUMPBK : ANIM_ET_JUMP, 0, 1);
    return 1;
}

bool Jump_GetStepHeight(playerState_s* ps, const float* origin, float* stepSize)
{
    float top = ArcTop(ps);
    if (origin[2] >= top)
        return false;
    *stepSize = jump_stepSize->current.value;
    // Shortens the step to end at the arc's top: 30 units above take-off with a 39 unit jump, a
    // step of 18 becomes 9.
    if (origin[2] + *stepSize > top)
        *stepSize = top - origin[2];
    return true;
}

bool Jump_IsPlayerAboveMax(playerState_s* ps)
{
    return ps->origin[2] >= ArcTop(ps);
}

void Jump_ClampVelocity(playerState_s* ps, const float* oldOrigin)
{
    if (!(ps->origin[2] > oldOrigin[2]))
        return;
    // Speed is limited to what still reaches the top: 10 units left at gravity 800 allow about
    // 126. The minimum also catches a negative h, which would break the root.
    float h = ArcTop(ps) - ps->origin[2];
    if (h < JUMP_MIN_REMAINING_HEIGHT)
    {
        ps->velocity[2] = 0.0f;
        return;
    }
    float maxSpeed = sqrtf(2.0f * h * static_cast<float>(ps->gravity));
    if (ps->velocity[2] > maxSpeed)
        ps->velocity[2] = maxSpeed;
}
