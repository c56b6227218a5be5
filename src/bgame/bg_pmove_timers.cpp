// The melee charge's launch and countdown, and the small steps of every move: movement and animation
// timers, the walking flag, night vision on a turret and the hand-over of driving input to a vehicle.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "core/dvar.h"
#include "core/q_angles.h"

#include <cmath>
#include <cstdlib>

// Runs down the timed states of a move and keeps the flags that depend on them in step. A melee
// charge is armed by PM_MeleeChargeStart, and PM_MeleeChargeUpdate gets its launch velocity and
// duration from PM_CalcMeleeChargeTime. The charge is dropped through PM_MeleeChargeClear, so
// flag, yaw, distance and time are reset together. The remaining functions are independent steps
// on the same player state.
void PM_MeleeChargeClear(playerState_s* ps)
{
    ps->pm_flags &= ~PMF_MELEE_CHARGE;
    ps->meleeChargeYaw = 0.0f;
    ps->meleeChargeDist = 0;
    ps->meleeChargeTime = 0;
}

void PM_MeleeChargeStart(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (!pm->cmd.meleeChargeDist)
    {
        PM_MeleeChargeClear(ps);
        return;
    }
    ps->pm_flags |= PMF_MELEE_CHARGE;
    ps->meleeChargeYaw = pm->cmd.meleeChargeYaw;
    ps->meleeChargeDist = pm->cmd.meleeChargeDist;
    // Zero marks the charge as not launched; the next PM_MeleeChargeUpdate then works out velocity
    // and duration.
    ps->meleeChargeTime = 0;
}

void PM_CalcMeleeChargeTime(playerState_s* ps, int* time, float* velocity)
{
    // Velocity is left untouched here. The -1 makes PM_MeleeChargeUpdate clear the charge in the
    // same call.
    if (!ps->meleeChargeDist)
    {
        *time = -1;
        return;
    }
    int d = ps->meleeChargeDist;
    if (BG_IsBayonetWeapon(ps->weapon))
        d -= player_bayonetTargetDist->current.integer; // stop that far short of the target
    float f = player_meleeChargeFriction->current.value;
    // This is the speed that friction f brings to rest after distance d, and speed / f is the time
    // it takes. For d = 100 and f = 1250 the speed is 500 and the time 400 ms.
    float speed = sqrtf(2.0f * static_cast<float>(abs(d)) * f);
    *time = static_cast<int>(speed / f * 1000.0f);
    // A bayonet charge that begins inside the target distance pushes backwards: 20 units against a
    // distance of 50 gives d = -30.
    if (d < 0)
        speed = -speed;
    float forward[2];
    float right[2];
    YawVectors2D(ps->meleeChargeYaw, forward, right);
    velocity[0] = speed * forward[0];
    velocity[1] = speed * forward[1];
}

void PM_MeleeChargeUpdate(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    if (!(ps->pm_flags & PMF_MELEE_CHARGE) || ps->pm_type != PM_NORMAL || (ps->eFlags & EF_TURRET_ACTIVE) ||
        (ps->pm_flags & (PMF_MANTLE | PMF_LADDER)))
    {
        PM_MeleeChargeClear(ps);
        return;
    }
    // A bayonet charge follows the command's yaw and distance on every update, while other weapons
    // are launched once and then only count down.
    if (BG_IsBayonetWeapon(ps->weapon) || !ps->meleeChargeTime)
    {
        ps->meleeChargeYaw = pm->cmd.meleeChargeYaw;
        ps->meleeChargeDist = pm->cmd.meleeChargeDist;
        PM_CalcMeleeChargeTime(ps, &ps->meleeChargeTime, ps->velocity);
    }
    ps->meleeChargeTime -= pml->msec;
    if (ps->meleeChargeTime <= 0)
        PM_MeleeChargeClear(ps);
}

void PM_DropTimers(playerState_s* ps, pml_t* pml)
{
    if (ps->pm_time)
    {
        if (pml->msec >= ps->pm_time)
        {
            // One timer serves all three flags. The jump state is cleared while PMF_JUMPING can
            // still be tested, before the line below removes it.
            if (ps->pm_flags & PMF_JUMPING)
                Jump_ClearState(ps);
            ps->pm_flags &= ~(PMF_JUMPING | PMF_TIME_KNOCKBACK | PMF_TIME_HARDLANDING);
            ps->pm_time = 0;
        }
        else
            ps->pm_time -= pml->msec;
    }
    if (ps->legsTimer > 0)
        ps->legsTimer = ps->legsTimer > pml->msec ? ps->legsTimer - pml->msec : 0;
    if (ps->torsoTimer > 0)
        ps->torsoTimer = ps->torsoTimer > pml->msec ? ps->torsoTimer - pml->msec : 0;
}

void PM_UpdatePlayerWalkingFlag(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    // The flag is rebuilt from nothing each time, so an early return leaves it off.
    ps->pm_flags &= ~PMF_WALKING;
    if (ps->pm_type == PM_DEAD || ps->pm_type == PM_DEAD_LINKED)
        return;
    if ((pm->cmd.buttons & BUTTON_ADS) && !(ps->pm_flags & PMF_PRONE) && (ps->pm_flags & PMF_SIGHT_AIMING) &&
        (ps->weaponstate < WEAPON_RELOADING || ps->weaponstate > WEAPON_RELOAD_END))
        ps->pm_flags |= PMF_WALKING;
}

void TurretNVGTrigger(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    // Only a fresh press toggles the goggles; holding the button over several commands does
    // nothing more.
    if (!(pm->cmd.buttons & BUTTON_NIGHTVISION) || (pm->oldcmd.buttons & BUTTON_NIGHTVISION))
        return;
    if (ps->weapFlags & PWF_NIGHTVISION)
    {
        ps->weapFlags &= ~PWF_NIGHTVISION;
        PM_AddEvent(ps, EV_NIGHTVISION_REMOVE);
    }
    else
    {
        ps->weapFlags |= PWF_NIGHTVISION;
        PM_AddEvent(ps, EV_NIGHTVISION_WEAR);
    }
}

void PM_VehicleDrive(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    // Position 0 alone feeds its command to the vehicle; other seats are ignored.
    if ((ps->eFlags & EF_VEHICLE_ACTIVE) && ps->viewlocked_entNum != ENTITYNUM_NONE && ps->vehiclePos == 0)
        pmoveHandlers[pm->handler].setVehDriverInputs(pm->localClientNum, ps->viewlocked_entNum, pm->cmd);
}
