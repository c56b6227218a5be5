// The movement modes, one per slice: walk, air, swim, spectator fly, noclip, UFO, the dead body's
// slide-out and the scripted-animation timer, and the movement direction the legs animate by.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "bgame/bg_vec.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "hud/hud_pmove.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns one movement command into a change of velocity and origin for each way of moving. The
// modes share a path: friction, a wish velocity built from the command's forward and right moves
// and the view axes in pml, a split into direction and speed by PM_WishDir, then PM_Accelerate.
// Walking, air, swimming and spectator flight then go through PM_StepSlideMove, while noclip and
// UFO add velocity straight to the origin. PM_SetMovementDir has to come after the move, because
// it compares the new origin with pml->previous_origin. Dead bodies and scripted animations have
// steps of their own, without a wish velocity.
constexpr float pm_accelerate = 9.0f;
constexpr float pm_ducked_accelerate = 12.0f;
constexpr float pm_prone_accelerate = 19.0f;
constexpr float pm_airaccelerate = 1.0f;
constexpr float pm_wateraccelerate = 2.0f;
constexpr float pm_flyaccelerate = 8.0f;
constexpr float undertow_scale = 200.0f;
constexpr float PM_LANDING_ACCEL_SCALE = 0.25f;
constexpr float PM_NOCLIP_FRICTION_SCALE = 1.5f;
constexpr float PM_MOVEMENTDIR_MIN_SPEED = 5.0f;

// wishvel normalised into wishdir; returns its length.
float PM_WishDir(const float* wishvel, float* wishdir)
{
    return Vec3NormalizeTo(wishvel, wishdir);
}

// The horizontal forward under a view: up x right.
void PM_FlatForward(const pml_t* pml, float* flatForward)
{
    // The result stays horizontal at any pitch. Looking straight down, a forward vector with its
    // height dropped would shrink to nothing, while this one still points ahead.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    BG_Cross(up, pml->right, flatForward);
}

// Noclip and UFO friction: the ground rule without ground, half again as strong.
void PM_FreeFlyFriction(playerState_s* ps, const pml_t* pml)
{
    float speed = BG_Length(ps->velocity);
    // Besides ending the glide, this return keeps the division by speed below away from zero.
    if (speed < 1.0f)
    {
        BG_Clear(ps->velocity);
        return;
    }
    // Slow movers lose speed as if moving at the stop speed, so they come to rest instead of
    // creeping. With friction 4, stop speed 100 and a frametime of 0.05, a speed of 200 loses 60
    // and is scaled by 0.7, while a speed of 20 would lose 30 and so becomes 0.
    float drop = std::max(speed, pm_stopspeed->current.value) * pm_friction->current.value *
                 PM_NOCLIP_FRICTION_SCALE * pml->frametime;
    BG_Scale(ps->velocity, std::max(speed - drop, 0.0f) / speed, ps->velocity);
}

void PM_FlatAxes(const pml_t* pml, float* forward, float* right)
{
    BG_Copy(pml->forward, forward);
    BG_Copy(pml->right, right);
    // Dropping the height shortens both axes when the view is pitched; normalising again keeps
    // looking up or down from slowing the walk.
    forward[2] = 0.0f;
    right[2] = 0.0f;
    Vec2Normalize(forward);
    Vec2Normalize(right);
}

bool PM_InUndertow(const playerState_s* ps)
{
    // The count is capped so the loop stays inside the volume and origin arrays even if more
    // volumes were counted than fit.
    int count = std::min(num_undertow_volumes, MAX_UNDERTOW_VOLUMES);
    for (int i = 0; i < count; ++i)
        if (CM_TestPointInBrushModel(ps->origin, static_cast<int>(undertow_volumes[i]), undertow_origins[i]))
            return true;
    return false;
}
} // namespace

// Stores the angle between the view yaw and where the body or its motion points. Prone takes the
// body's own direction, a ladder the reverse of its vector, and other moves the distance really
// covered this step, so a player held by a wall gets 0 despite the input.
void PM_SetMovementDir(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    int d;
    if ((ps->pm_flags & PMF_PRONE) && !(ps->eFlags & EF_TURRET_ACTIVE))
        d = static_cast<int>(AngleDelta(ps->proneDirection, ps->viewangles[1]));
    else if (ps->pm_flags & PMF_LADDER)
        d = static_cast<int>(AngleDelta(vectoyaw(ps->vLadderVec) + 180.0f, ps->viewangles[1]));
    else
    {
        float moved[3];
        for (int i = 0; i < 3; ++i)
            moved[i] = ps->origin[i] - pml->previous_origin[i];
        // The speed limit is turned into a distance for this step: at a frametime of 0.05 the
        // origin must have moved more than 0.25 units.
        if (!(pm->cmd.forwardmove || pm->cmd.rightmove) || ps->groundEntityNum == ENTITYNUM_NONE ||
            !(BG_Length(moved) > PM_MOVEMENTDIR_MIN_SPEED * pml->frametime))
        {
            ps->movementDir = 0;
            return;
        }
        d = static_cast<int>(AngleDelta(vectoyaw(moved), ps->viewangles[1]));
        if (pm->cmd.forwardmove < 0)
        {
            // Moving backwards turns the angle by half a circle and wraps it, so the legs step
            // back instead of twisting round. An angle of 170 becomes 350, then about -10.
            float f = static_cast<float>(d + 180) / 360.0f;
            d = static_cast<int>(360.0f * (f - floorf(f + 0.5f)));
        }
    }
    // The limit also makes the cast safe in range: an angle of 170 would not fit a signed char.
    d = std::clamp(d, -90, 90);
    ps->movementDir = static_cast<signed char>(d);
}

void PM_AirMove(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    PM_Friction(ps, pml);
    usercmd_s cmd = pm->cmd;
    float scale = PM_CmdScale(ps, &cmd);
    float fmove = pm->cmd.forwardmove;
    float smove = pm->cmd.rightmove;
    float forward[3], right[3];
    BG_Copy(pml->forward, forward);
    BG_Copy(pml->right, right);
    forward[2] = right[2] = 0.0f;
    Vec3NormalizeTo(forward, forward);
    Vec3NormalizeTo(right, right);
    float wishvel[3] = {fmove * forward[0] + smove * right[0], fmove * forward[1] + smove * right[1], 0.0f};
    float wishdir[3];
    // The scale is applied to the length after normalising, so it changes the wished speed and
    // leaves the direction alone.
    float wishspeed = PM_WishDir(wishvel, wishdir) * scale;
    PM_Accelerate(ps, pml, wishdir, wishspeed, pm_airaccelerate);
    // Air movement can still have a ground plane under it; velocity is clipped to that plane
    // before the slide starts.
    if (pml->groundPlane)
        PM_ClipVelocity(ps->velocity, pml->groundTrace.normal.xyz(), ps->velocity);
    PM_StepSlideMove(pm, pml, 1);
    PM_SetMovementDir(pm, pml);
}

void PM_WalkMove(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    if (ps->pm_flags & PMF_JUMPING)
        Jump_ApplySlowdown(ps);
    // The reduced strafe is written back to the command itself, so the jump path, the command
    // scale and the wish velocity all see it. The cast drops the fraction: 127 at a scale of 0.5
    // becomes 63.
    if (ps->pm_flags & PMF_SPRINTING)
        pm->cmd.rightmove = static_cast<int8_t>(static_cast<float>(pm->cmd.rightmove) *
                                                player_sprintStrafeSpeedScale->current.value);
    // A jump hands the whole step to PM_AirMove. The test stands before PM_Friction because the
    // air move applies friction itself, and it would otherwise count twice.
    if (Jump_Check(pm, pml))
    {
        PM_AirMove(pm, pml);
        return;
    }
    PM_Friction(ps, pml);
    usercmd_s cmd = pm->cmd;
    // The damage scale reads the timer before this step's milliseconds are taken off, and the
    // timer stops at 0.
    float scale = PM_CmdScale_Walk(pm, &cmd) * PM_DamageScale_Walk(ps->damageTimer);
    ps->damageTimer = std::max(ps->damageTimer - static_cast<int>(1000.0f * pml->frametime), 0);
    float forward[3], right[3];
    PM_FlatAxes(pml, forward, right);
    float fmove = pm->cmd.forwardmove;
    float smove = pm->cmd.rightmove;
    float wishvel[3] = {fmove * forward[0] + smove * right[0], fmove * forward[1] + smove * right[1], 0.0f};
    float wishdir[3];
    float wishspeed = PM_WishDir(wishvel, wishdir) * scale;
    // Only the direction is laid along the ground. The wished speed was taken from the flat
    // vector, so a slope does not change it.
    PM_ProjectVelocity(wishdir, pml->groundTrace.normal.xyz(), wishdir);
    bool slick = (pml->groundTrace.surfaceFlags & SURF_SLICK) || (ps->pm_flags & PMF_TIME_KNOCKBACK);
    float accel;
    if (slick)
        accel = pm_airaccelerate;
    else
    {
        switch (PM_GetEffectiveStance(ps))
        {
        case PM_STANCE_PRONE:
            accel = pm_prone_accelerate;
            break;
        case PM_STANCE_CROUCH:
            accel = pm_ducked_accelerate;
            break;
        default:
            accel = pm_accelerate;
            break;
        }
    }
    // This multiplies whatever was chosen above: standing acceleration falls from 9 to 2.25 during
    // a hard landing.
    if (ps->pm_flags & PMF_TIME_HARDLANDING)
        accel *= PM_LANDING_ACCEL_SCALE;
    PM_Accelerate(ps, pml, wishdir, wishspeed, accel);
    // On slick ground or under knockback, gravity is added before velocity is projected onto the
    // ground plane, so the projection takes it into account. With normal grip it is left out.
    if (slick)
        ps->velocity[2] -= static_cast<float>(ps->gravity) * pml->frametime;
    PM_ProjectVelocity(ps->velocity, pml->groundTrace.normal.xyz(), ps->velocity);
    // Without horizontal speed the slide is skipped, so vertical velocity alone does not shift a
    // walking player.
    if (ps->velocity[0] != 0.0f || ps->velocity[1] != 0.0f)
        PM_StepSlideMove(pm, pml, 0);
    PM_SetMovementDir(pm, pml);
}

void PM_SwimMove(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    PM_Friction(ps, pml);
    usercmd_s cmd = pm->cmd;
    float scale = PM_CmdScale(ps, &cmd) * player_waterSpeedScale->current.value;
    float fmove = pm->cmd.forwardmove;
    float smove = pm->cmd.rightmove;
    float wishvel[3];
    // The unflattened forward axis is used, so the view's pitch steers the swimmer up and down.
    for (int i = 0; i < 3; ++i)
        wishvel[i] = fmove * pml->forward[i] + smove * pml->right[i];
    // At level 3 exactly, the upward part of the wish is removed while a downward one stays, so
    // looking up cannot lift the swimmer; above level 3 it can.
    if (ps->waterlevel == 3 && wishvel[2] >= 0.0f)
        wishvel[2] = 0.0f;
    float wishdir[3];
    float wishspeed = PM_WishDir(wishvel, wishdir) * scale;
    bool undertow = PM_InUndertow(ps);
    float mod = std::clamp(ps->moveSpeedScaleMultiplier, 0.5f, 1.5f);
    // The idle float speed follows the clamped multiplier: 1.2 gives 12, 1.0 gives 5, 0.75 gives 0
    // and 0.5 gives -5. Just above 1.0 it jumps from 5 to about 10.
    float floatspeed = mod > 1.0f ? 10.0f * mod : 5.0f + 10.0f * (-2.0f * (1.0f - mod));
    if (ps->waterlevel > 3 && !pm->cmd.forwardmove && !pm->cmd.rightmove)
    {
        const float up[3] = {0.0f, 0.0f, 1.0f};
        PM_Accelerate(ps, pml, up, floatspeed, pm_wateraccelerate);
    }
    PM_Accelerate(ps, pml, wishdir, wishspeed, pm_wateraccelerate);
    // The pull is a separate acceleration after the player's own, so swimming input does not
    // replace it.
    if (undertow)
    {
        const float down[3] = {0.0f, 0.0f, -1.0f};
        PM_Accelerate(ps, pml, down, undertow_scale, pm_wateraccelerate);
    }
    // Both ground marks are cleared before the slide, so a swimmer touching the bottom is not
    // handled as standing on it.
    pml->groundPlane = 0;
    pml->walking = 0;
    PM_StepSlideMove(pm, pml, 0);
    PM_SetMovementDir(pm, pml);
}

void PM_FlyMove(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    PM_Friction(ps, pml);
    usercmd_s cmd = pm->cmd;
    float scale = PM_CmdScale(ps, &cmd);
    float wishvel[3] = {0.0f, 0.0f, 0.0f};
    // Here the scale goes into the wish velocity itself, so the wished speed below must not be
    // multiplied by it again.
    if (scale != 0.0f)
    {
        float flatForward[3];
        PM_FlatForward(pml, flatForward);
        float fmove = pm->cmd.forwardmove;
        float smove = pm->cmd.rightmove;
        for (int i = 0; i < 3; ++i)
            wishvel[i] = scale * (fmove * flatForward[i] + smove * pml->right[i]);
    }
    // Vertical movement gets a scale of its own, worked out for a full vertical move alone, so it
    // does not depend on the sticks. Holding both buttons cancels out.
    if (ps->speed)
    {
        float upscale = PM_MoveScale(ps, 0.0f, 0.0f, 127.0f);
        if (pm->cmd.buttons & BUTTON_ATTACK)
            wishvel[2] += 127.0f * upscale;
        if (pm->cmd.buttons & BUTTON_ADS)
            wishvel[2] -= 127.0f * upscale;
    }
    float wishdir[3];
    float wishspeed = PM_WishDir(wishvel, wishdir);
    PM_Accelerate(ps, pml, wishdir, wishspeed, pm_flyaccelerate);
    PM_StepSlideMove(pm, pml, 0);
}

// Shared last step of noclip and UFO. Velocity is updated first and then carries the origin with
// no trace, which is why both modes pass through geometry.
static void PM_FreeFlyAccelerate(pmove_t* pm, pml_t* pml, const float* wishvel, float scale)
{
    playerState_s* ps = pm->ps;
    float wishdir[3];
    float wishspeed = PM_WishDir(wishvel, wishdir) * scale;
    PM_Accelerate(ps, pml, wishdir, wishspeed, pm_accelerate);
    BG_MA(ps->origin, pml->frametime, ps->velocity, ps->origin);
}

void PM_NoclipMove(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
    PM_FreeFlyFriction(ps, pml);
    float fmove = pm->cmd.forwardmove;
    float smove = pm->cmd.rightmove;
    float umove = 0.0f;
    if (pm->cmd.buttons & BUTTON_LEANRIGHT)
        umove += 127.0f;
    if (pm->cmd.buttons & BUTTON_LEANLEFT)
        umove -= 127.0f;
    float scale = PM_MoveScale(ps, fmove, smove, umove);
    float wishvel[3];
    // All three axes are the view's own, so with the view pitched, up leans with it. PM_UFOMove
    // keeps to the level instead.
    for (int i = 0; i < 3; ++i)
        wishvel[i] = fmove * pml->forward[i] + smove * pml->right[i] + umove * pml->up[i];
    PM_FreeFlyAccelerate(pm, pml, wishvel, scale);
}

void PM_UFOMove(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
    float fmove = pm->cmd.forwardmove;
    float smove = pm->cmd.rightmove;
    float umove = 0.0f;
    if (pm->cmd.buttons & BUTTON_ATTACK)
        umove += 127.0f;
    if (pm->cmd.buttons & BUTTON_ADS)
        umove -= 127.0f;
    // Without input UFO stops at once, where noclip glides to rest under friction.
    if (fmove == 0.0f && smove == 0.0f && umove == 0.0f)
        BG_Clear(ps->velocity);
    else
        PM_FreeFlyFriction(ps, pml);
    float scale = PM_MoveScale(ps, fmove, smove, umove);
    float flatForward[3];
    PM_FlatForward(pml, flatForward);
    float wishvel[3];
    for (int i = 0; i < 3; ++i)
        wishvel[i] = fmove * flatForward[i] + smove * pml->right[i];
    // Height is added along the world's vertical, whatever the pitch of the view.
    wishvel[2] += umove;
    PM_FreeFlyAccelerate(pm, pml, wishvel, scale);
}

void PM_DeadMove(playerState_s* ps, pml_t* pml)
{
    if (!pml->walking)
        return;
    // The loss is a fixed 20 units per call and does not depend on frametime: 100 becomes 80, and
    // 15 becomes a full stop.
    float forward = BG_Length(ps->velocity) - 20.0f;
    if (forward <= 0.0f)
        BG_Clear(ps->velocity);
    else
    {
        Vec3NormalizeTo(ps->velocity, ps->velocity);
        BG_Scale(ps->velocity, forward, ps->velocity);
    }
}

void PM_UpdateScriptedAnim(pmove_t* pm, const pml_t* pml)
{
    playerState_s* ps = pm->ps;
    if (!(ps->pm_flags & PMF_SCRIPTED_ANIM))
        return;
    // A zero time means the animation has not started yet. The first call raises the event and
    // stores the end time: server time 5000 with a duration of 1200 ends at 6200.
    if (!ps->scriptedAnimTime)
    {
        BG_SetConditionValue(ps->clientNum, ANIM_COND_EVENT, ps->scriptedAnim);
        int duration = BG_AnimScriptEvent(ps, ANIM_ET_SCRIPTEVENT, 0, 1);
        ps->scriptedAnimTime = pm->cmd.serverTime + duration;
    }
    // This also runs in the call that starts the animation, so a duration of 0 or less ends it at
    // once and clears the flag.
    if (pm->cmd.serverTime >= ps->scriptedAnimTime)
    {
        ps->scriptedAnimTime = 0;
        ps->pm_flags &= ~PMF_SCRIPTED_ANIM;
        return;
    }
    BG_SetConditionValue(ps->clientNum, ANIM_COND_EVENT, ps->scriptedAnim);
    BG_AnimScriptEvent(ps, ANIM_ET_SCRIPTEVENT, 1, 0);
}
