// The building blocks of every movement mode: ground and water friction, acceleration toward a wished
// velocity (with the inertia clamp and the ladder rule), the speed scales from stick deflection, and
// the sprint meter.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "bgame/bg_player.h"
#include "bgame/bg_vec.h"
#include "core/com_print.h"
#include "core/dvar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Turns stick deflection into speed and speed into velocity changes. The scale functions return
// the factor that brings raw stick values to units per second, built from the player's speed,
// flags, stance, water and weapon. PM_Friction slows the velocity, and PM_Accelerate then pushes
// it toward a wished direction, held back by the inertia test against oldVelocity. Sprinting keeps
// time stamps in sprintState and works out the time left from them on demand instead of counting
// down; PM_UpdateSprint drives its starts and ends.
constexpr float PM_WATER_FRICTION = 1.0f;
constexpr float PM_SPECTATOR_FRICTION = 5.0f;
constexpr float PM_WALK_SCALE = 0.4f;
constexpr float PM_STAND_SCALE = 1.0f;
constexpr float PM_CROUCH_SCALE = 0.65f;
constexpr float PM_PRONE_SCALE = 0.15f;
constexpr float PM_NOCLIP_SCALE = 3.0f;
constexpr float PM_UFO_SCALE = 6.0f;
constexpr float PM_LANDING_CONTROL = 0.3f;
constexpr int PM_SPRINT_JUMP_PENALTY_MSEC = 800;
constexpr int PM_SPRINT_BUTTONS_START = 0xC435;
// Holds the bits of the start mask plus 0x300, so those two extra bits end a running sprint
// without preventing a new one.
constexpr int PM_SPRINT_BUTTONS_END = 0xC735;

float Value(const dvar_s* d)
{
    return d->current.value;
}
} // namespace

void PM_Friction(playerState_s* ps, pml_t* pml)
{
    float vec[3];
    BG_Copy(ps->velocity, vec);
    // On the ground only horizontal speed sets the friction, yet the resulting factor scales all
    // three components.
    if (pml->walking)
        vec[2] = 0.0f;
    float speed = BG_Length(vec);
    // Stops a crawl outright and keeps the division by speed at the end away from zero.
    if (speed < 1.0f)
    {
        BG_Clear(ps->velocity);
        return;
    }
    float drop = 0.0f;
    if (ps->waterlevel <= 1)
    {
        // Charge friction is a flat loss that does not grow with speed, and it replaces ground
        // friction even in the air.
        if (ps->pm_flags & PMF_MELEE_CHARGE)
            drop += Value(player_meleeChargeFriction) * pml->frametime;
        else if (pml->walking && !(pml->groundTrace.surfaceFlags & SURF_SLICK) &&
                 !(ps->pm_flags & PMF_TIME_KNOCKBACK))
        {
            // The floor makes slow players stop instead of fading out forever. With a stop speed
            // of 100, friction 5.5 and frametime 0.05, speed 300 loses 82.5, while speed 50 loses
            // 27.5, as if it were 100.
            float control = std::max(speed, Value(pm_stopspeed));
            if (ps->pm_flags & PMF_TIME_HARDLANDING)
                control *= PM_LANDING_CONTROL;
            else if (ps->pm_flags & PMF_JUMPING)
                control *= Jump_ReduceFriction(ps);
            drop += control * Value(pm_friction) * pml->frametime;
        }
    }
    // At level 1 this adds to the ground friction; from level 2 the block above is skipped and
    // water takes its place.
    if (ps->waterlevel)
        drop += speed * PM_WATER_FRICTION * static_cast<float>(ps->waterlevel) * pml->frametime;
    if (ps->pm_type == PM_SPECTATOR)
        drop += speed * PM_SPECTATOR_FRICTION * pml->frametime;
    // The loss can exceed the speed, so the result stops at zero rather than turning the player
    // around.
    float newspeed = std::max(speed - drop, 0.0f) / speed;
    BG_Scale(ps->velocity, newspeed, ps->velocity);
}

bool PM_DoPlayerInertia(const playerState_s* ps, float accelspeed, const float* wishdir)
{
    float newVel[2] = {ps->velocity[0] + accelspeed * wishdir[0], ps->velocity[1] + accelspeed * wishdir[1]};
    float oldSq = ps->oldVelocity[0] * ps->oldVelocity[0] + ps->oldVelocity[1] * ps->oldVelocity[1];
    float newSq = newVel[0] * newVel[0] + newVel[1] * newVel[1];
    float product = oldSq * newSq;
    float d = product != 0.0f ? sqrtf(product) : 0.0f;
    float dot = ps->oldVelocity[0] * newVel[0] + ps->oldVelocity[1] * newVel[1];
    // dot / d is the cosine of the angle between the old and the new horizontal velocity, so
    // inertiaAngle is a cosine limit. Multiplying by d instead of dividing copes with a zero
    // velocity: 0 >= 0 returns false, and the division in the debug print is not reached.
    if (dot >= Value(inertiaAngle) * d)
        return false;
    if (inertiaDebug->current.enabled)
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "angle is %f (oldVel is (%f,%f), vel is (%f, %f))\n", dot / d,
                   ps->oldVelocity[0], ps->oldVelocity[1], newVel[0], newVel[1]);
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "clamping acceleration from %f to %f\n", accelspeed,
                   Value(inertiaMax));
    }
    return true;
}

float PM_PlayerInertia(const playerState_s* ps, float accelspeed, const float* wishdir)
{
    // Steps no larger than inertiaMax pass untouched, so returning inertiaMax later can only
    // reduce the acceleration.
    if (ps->pm_type == PM_NOCLIP || Value(inertiaMax) >= accelspeed)
        return accelspeed;
    // Below 0.01 units per second the old direction means nothing, so a start from rest is not
    // clamped.
    if (ps->oldVelocity[0] * ps->oldVelocity[0] + ps->oldVelocity[1] * ps->oldVelocity[1] < 0.0001f)
        return accelspeed;
    return PM_DoPlayerInertia(ps, accelspeed, wishdir) ? Value(inertiaMax) : accelspeed;
}

void PM_Accelerate(playerState_s* ps, const pml_t* pml, const float* wishdir, float wishspeed, float accel)
{
    if (!(ps->pm_flags & PMF_LADDER))
    {
        // Only the speed already held along wishdir counts, and the step is capped at what is
        // missing. With 150 held, 190 wished, accel 9 and frametime 0.05, the step would be 85.5
        // but stops at 40.
        float currentspeed = BG_Dot(ps->velocity, wishdir);
        float addspeed = wishspeed - currentspeed;
        if (addspeed <= 0.0f)
            return;
        float control = std::max(wishspeed, Value(pm_stopspeed));
        float accelspeed = std::min(control * accel * pml->frametime, addspeed);
        accelspeed = PM_PlayerInertia(ps, accelspeed, wishdir);
        BG_MA(ps->velocity, accelspeed, wishdir, ps->velocity);
        return;
    }
    // On a ladder the velocity is pushed straight at the wished velocity on all axes, without the
    // inertia clamp, so sideways drift is corrected too. The step never passes the target, and a
    // wishspeed of 0 gives no step at all.
    float push[3];
    for (int i = 0; i < 3; ++i)
        push[i] = wishspeed * wishdir[i] - ps->velocity[i];
    float pushLen = BG_Length(push);
    if (pushLen != 0.0f)
        BG_Scale(push, 1.0f / pushLen, push);
    float canPush = std::min(accel * pml->frametime * wishspeed, pushLen);
    BG_MA(ps->velocity, canPush, push, ps->velocity);
}

// The speed scale of three-axis moves before the type's own factor.
static float PM_AxisScale(const playerState_s* ps, float fmove, float rmove, float umove)
{
    float max = std::max(std::max(fabsf(fmove), fabsf(rmove)), fabsf(umove));
    if (max == 0.0f)
        return 0.0f;
    float total = sqrtf(fmove * fmove + rmove * rmove + umove * umove);
    // Dividing by the true length stops diagonals from being faster. Full stick on two axes has
    // length 179.6 and scale speed / 179.6, so the scaled vector is exactly speed long.
    float scale = static_cast<float>(ps->speed) * max / (127.0f * total);
    if ((ps->pm_flags & PMF_WALKING) || ps->leanf != 0.0f)
        scale *= PM_WALK_SCALE;
    return scale;
}

float PM_MoveScale(playerState_s* ps, float fmove, float rmove, float umove)
{
    float scale = PM_AxisScale(ps, fmove, rmove, umove);
    if (ps->pm_type == PM_NOCLIP)
        scale *= PM_NOCLIP_SCALE;
    if (ps->pm_type == PM_UFO)
        scale *= Value(cg_ufo_scaler);
    if (ps->pm_type == PM_SPECTATOR)
        scale *= Value(player_spectateSpeedScale);
    return scale;
}

// Uses the formula of PM_MoveScale on two axes only, and a fixed UFO factor where that one reads
// cg_ufo_scaler.
float PM_CmdScale(playerState_s* ps, usercmd_s* cmd)
{
    int f = cmd->forwardmove;
    int r = cmd->rightmove;
    int max = std::max(abs(f), abs(r));
    if (max == 0)
        return 0.0f;
    float total = sqrtf(static_cast<float>(f * f + r * r));
    float scale = static_cast<float>(ps->speed) * static_cast<float>(max) / (127.0f * total);
    if ((ps->pm_flags & PMF_WALKING) || ps->leanf != 0.0f)
        scale *= PM_WALK_SCALE;
    if (ps->pm_type == PM_NOCLIP)
        scale *= PM_NOCLIP_SCALE;
    if (ps->pm_type == PM_UFO)
        scale *= PM_UFO_SCALE;
    if (ps->pm_type == PM_SPECTATOR)
        scale *= Value(player_spectateSpeedScale);
    return scale;
}

float PM_CmdScaleForStance(const pmove_t* pm)
{
    // Between crouch and prone the two scales are blended by view height: halfway gives 0.15 * 0.5
    // + 0.65 * 0.5 = 0.40. A lerp of 0 falls through to the steady stance, and a change to or from
    // standing is not blended.
    float lerp = PM_GetViewHeightLerp(pm, PM_VIEWHEIGHT_CROUCH, PM_VIEWHEIGHT_PRONE);
    if (lerp != 0.0f)
        return PM_PRONE_SCALE * lerp + PM_CROUCH_SCALE * (1.0f - lerp);
    lerp = PM_GetViewHeightLerp(pm, PM_VIEWHEIGHT_PRONE, PM_VIEWHEIGHT_CROUCH);
    if (lerp != 0.0f)
        return PM_CROUCH_SCALE * lerp + PM_PRONE_SCALE * (1.0f - lerp);
    switch (PM_GetEffectiveStance(pm->ps))
    {
    case PM_STANCE_PRONE:
        return PM_PRONE_SCALE;
    case PM_STANCE_CROUCH:
        return PM_CROUCH_SCALE;
    default:
        return PM_STAND_SCALE;
    }
}

float PM_CmdScale_Walk(pmove_t* pm, usercmd_s* cmd)
{
    playerState_s* ps = pm->ps;
    bool adsProne = (ps->pm_flags & PMF_PRONE) && ps->fWeaponPosFrac > 0.0f;
    int f = cmd->forwardmove;
    int r = cmd->rightmove;
    float total = sqrtf(static_cast<float>(f * f + r * r));
    // The back and strafe factors shrink the maximum but not the total, which lowers the final
    // speed. With a back factor of 0.7 and speed 190, full backward stick ends at 133.
    float fmove = fabsf(static_cast<float>(f) * (f < 0 ? Value(player_backSpeedScale) : 1.0f));
    float smove = fabsf(static_cast<float>(r) * Value(player_strafeSpeedScale));
    float max = std::max(fmove, smove);
    if (max == 0.0f)
        return 0.0f;
    float scale = static_cast<float>(ps->speed) * max / (127.0f * total);
    if ((ps->pm_flags & PMF_WALKING) || ps->leanf != 0.0f || adsProne)
        scale *= PM_WALK_SCALE;
    if ((ps->pm_flags & PMF_SPRINTING) && ps->viewHeightTarget == PM_VIEWHEIGHT_STAND)
        scale *= Value(player_sprintSpeedScale);
    if (ps->pm_type == PM_NOCLIP)
        scale *= PM_NOCLIP_SCALE;
    else if (ps->pm_type == PM_UFO)
        scale *= PM_UFO_SCALE;
    else
    {
        scale *= PM_CmdScaleForStance(pm);
        // Level 1 leaves 75 percent of the speed and level 2 leaves 50.
        if (ps->waterlevel >= 1)
            scale *= 1.0f - 0.75f * static_cast<float>(ps->waterlevel) / 3.0f;
    }
    if (ps->weapon)
    {
        if (const WeaponDef* def = BG_GetWeaponDef(ps->weapon))
        {
            // The second factor serves walking and prone aiming, but also a weapon whose
            // moveSpeedScale is not positive. A factor of 0 leaves the speed alone.
            if (def->moveSpeedScale > 0.0f && !(ps->pm_flags & PMF_WALKING) && !adsProne)
                scale *= def->moveSpeedScale;
            else if (def->adsMoveSpeedScale > 0.0f)
                scale *= def->adsMoveSpeedScale;
        }
    }
    if ((ps->pm_flags & PMF_SHELLSHOCKED) && BG_ShellshockAffectsMovement(ps))
        scale *= PM_WALK_SCALE;
    return scale * ps->moveSpeedScaleMultiplier;
}

float PM_DamageScale_Walk(int damageTimer)
{
    float maxTime = Value(player_dmgtimer_maxTime);
    if (!damageTimer || maxTime == 0.0f)
        return 1.0f;
    // Falls in a line from 1, so player_dmgtimer_minScale is the part taken away at the full time.
    // With a maximum of 200 and 0.4, a timer of 100 gives 0.8 and 200 gives 0.6.
    return 1.0f + static_cast<float>(damageTimer) * (-Value(player_dmgtimer_minScale) / maxTime);
}

// ---- sprint ----------------------------------------------------------------------------------------

bool PM_IsSprinting(const playerState_s* ps)
{
    return ps->sprintState.lastSprintStart && ps->sprintState.lastSprintStart > ps->sprintState.lastSprintEnd;
}

int PM_GetSprintLeft(const playerState_s* ps, int gametime)
{
    int max = BG_GetMaxSprintTime(ps);
    const SprintState& s = ps->sprintState;
    if (player_sprintUnlimited->current.enabled || !s.lastSprintStart)
        return max;
    int left;
    if (PM_IsSprinting(ps))
        left = s.sprintStartMaxLength - (gametime - s.lastSprintStart);
    else
    {
        // The time left at the end of the sprint grows back one for one. Starting with 4000,
        // sprinting 3000 and resting 1500 gives 2500.
        left = s.sprintStartMaxLength - (s.lastSprintEnd - s.lastSprintStart) + (gametime - s.lastSprintEnd);
        if (s.sprintDelay)
            left -= static_cast<int>(1000.0f * Value(player_sprintRechargePause));
    }
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow.
    return std::clamp(left, 0, std::max(max, 0));
}

// The time left at the moment the last sprint ended, without any recharge since.
int PM_GetSprintLeftLastTime(const playerState_s* ps)
{
    int max = BG_GetMaxSprintTime(ps);
    if (player_sprintUnlimited->current.enabled)
        return max;
    const SprintState& s = ps->sprintState;
    return std::clamp(s.sprintStartMaxLength - (s.lastSprintEnd - s.lastSprintStart), 0, std::max(max, 0));
}

void PM_StartSprint(playerState_s* ps, pmove_t* pm, const pml_t* pml, int sprintLeft)
{
    ps->sprintState.sprintStartMaxLength = sprintLeft;
    ps->sprintState.lastSprintStart = pm->cmd.serverTime;
    ps->pm_flags |= PMF_SPRINTING;
}

void PM_EndSprint(playerState_s* ps, pmove_t* pm, const pml_t* pml)
{
    if (!(ps->pm_flags & PMF_SPRINTING))
        return;
    ps->sprintState.sprintDelay = 0;
    ps->sprintState.lastSprintEnd = pm->cmd.serverTime;
    ps->pm_flags &= ~PMF_SPRINTING;
    // Keeps a held button from restarting the sprint at once; PM_UpdateSprint drops the demand
    // when it sees the button up.
    if (pm->cmd.buttons & BUTTON_SPRINT)
        ps->sprintState.sprintButtonUpRequired = 1;
}

static bool PM_InMeleeOrOffhand(const playerState_s* ps)
{
    return ps->weaponstate >= WEAPON_MELEE_INIT && ps->weaponstate <= WEAPON_OFFHAND_END;
}

bool PM_SprintStartInterferingButtons(const playerState_s* ps, int forwardmove, int buttons)
{
    if ((ps->pm_flags & PMF_LADDER) || ps->waterlevel >= 2 ||
        forwardmove <= player_sprintForwardMinimum->current.integer || (buttons & PM_SPRINT_BUTTONS_START) ||
        ps->leanf != 0.0f || (ps->pm_flags & 0x1001C))
        return true;
    // A jump with no pm_time running skips the melee and offhand check.
    if ((ps->pm_flags & PMF_JUMPING) && !ps->pm_time)
        return false;
    return PM_InMeleeOrOffhand(ps);
}

bool PM_SprintEndingButtons(const pmove_t* pm)
{
    const playerState_s* ps = pm->ps;
    return ps->waterlevel >= 2 || (ps->pm_flags & 0x10018) ||
           pm->cmd.forwardmove <= player_sprintForwardMinimum->current.integer ||
           (pm->cmd.buttons & PM_SPRINT_BUTTONS_END) || ps->leanf != 0.0f || PM_InMeleeOrOffhand(ps);
}

void PM_UpdateSprint(pmove_t* pm, const pml_t* pml)
{
    playerState_s* ps = pm->ps;
    SprintState& s = ps->sprintState;
    int now = pm->cmd.serverTime;
    if (s.sprintButtonUpRequired && !(pm->cmd.buttons & BUTTON_SPRINT))
        s.sprintButtonUpRequired = 0;
    if ((ps->pm_type != PM_NORMAL && ps->pm_type != PM_NORMAL_LINKED) || BG_GetMaxSprintTime(ps) <= 0)
    {
        PM_EndSprint(ps, pm, pml);
        return;
    }
    if (ps->pm_flags & PMF_SPRINTING)
    {
        if (!player_sprintUnlimited->current.enabled && now - s.lastSprintStart >= s.sprintStartMaxLength)
        {
            // PM_EndSprint clears sprintDelay, so the flag has to be set after this call.
            PM_EndSprint(ps, pm, pml);
            s.sprintDelay = 1; // ran out: the recharge pause applies
            return;
        }
        if (PM_SprintEndingButtons(pm))
        {
            PM_EndSprint(ps, pm, pml);
            // PM_GetSprintLeft counts this stamp both as the end of spending and as the start of
            // recharge, so moving it by 800 ms takes 1600 ms off the result.
            if (pm->cmd.buttons & BUTTON_JUMP)
                s.lastSprintEnd += PM_SPRINT_JUMP_PENALTY_MSEC;
        }
        return;
    }
    if (s.sprintDelay && now - s.lastSprintEnd < 1000.0f * Value(player_sprintRechargePause))
        return;
    if (!(pm->cmd.buttons & BUTTON_SPRINT) || (ps->pm_flags & PMF_NO_SPRINT) || s.sprintButtonUpRequired ||
        PM_SprintStartInterferingButtons(ps, pm->cmd.forwardmove, pm->cmd.buttons))
        return;
    if (!PM_CanCrouch(ps, pm) || !PM_CanStand(ps, pm))
        return;
    int sprintLeft = PM_GetSprintLeft(ps, now);
    // What is left becomes the whole budget of the new sprint, so one begun after a partial
    // recharge is shorter.
    if (sprintLeft > 1000.0f * Value(player_sprintMinTime))
        PM_StartSprint(ps, pm, pml, sprintLeft);
}
