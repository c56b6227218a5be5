// The move driver: cuts a command into slices and runs every step of one slice in the fixed order that
// makes the server and the client's prediction agree, and the two stance getters.
#include "bgame/bg_local.h"
#include "bgame/bg_player.h"
#include "bgame/bg_vec.h"
#include "core/q_angles.h"
#include "platform/sys_services.h"
#include "platform/wii_aim.h"

#include <algorithm>
#include <cstdlib>

#ifdef BRANDVELL_TEST_HOOKS
// Advances one player through a command. Pmove masks the input of a locked player, then moves
// cmd.serverTime forward slice by slice and calls PmoveSingle until commandTime reaches the final
// time. Each slice filters the input again, fills a fresh pml_t with the time step and the
// starting origin and velocity, updates aim and view, then hands over to one mover picked by
// pm_type and the turret flag. The movers share the player state and pml_t, so later steps depend
// on the flags, ground state and velocity left by earlier ones.
void (*pm_sliceHook)(const pmove_t* pm, const pml_t* pml);
#endif

// Last stand borrows a stance from the water: dry it counts as prone, at level 1 as crouched,
// deeper as standing.
int PM_GetEffectiveStance(const playerState_s* ps)
{
    switch (ps->viewHeightTarget)
    {
    case PM_VIEWHEIGHT_LASTSTAND:
        if (ps->waterlevel == 0)
            return PM_STANCE_PRONE;
        return ps->waterlevel == 1 ? PM_STANCE_CROUCH : PM_STANCE_STAND;
    case PM_VIEWHEIGHT_CROUCH:
        return PM_STANCE_CROUCH;
    case PM_VIEWHEIGHT_PRONE:
        return PM_STANCE_PRONE;
    default:
        return PM_STANCE_STAND;
    }
}

int PM_GetStanceEx(int stance, int backward)
{
    return backward ? stance + PM_STANCE_BACKWARD_FIRST : stance;
}

// On a ladder this is the signed vertical speed, negative when going down, and 0 for the first 500
// ms after jumpTime. Elsewhere the vertical part is ignored: a velocity of (3, 4, 100) gives 5.
float BG_GetSpeed(const playerState_s* ps, int time)
{
    if (ps->pm_flags & PMF_LADDER)
        return time - ps->jumpTime < 500 ? 0.0f : ps->velocity[2];
    return sqrtf(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
}

static void PM_ZeroMoveInput(usercmd_s* cmd)
{
    cmd->forwardmove = 0;
    cmd->rightmove = 0;
}

static void PM_ZeroVelocity(playerState_s* ps)
{
    ps->velocity[0] = 0.0f;
    ps->velocity[1] = 0.0f;
    ps->velocity[2] = 0.0f;
}

static bool PM_WeaponStateAllowsProneMove(int weaponstate)
{
    // The range test relies on the order of the weapon state enum; a state inserted between these
    // bounds would also allow the crawl.
    return (weaponstate >= WEAPON_READY && weaponstate <= WEAPON_DROPPING_QUICK) ||
           weaponstate == WEAPON_RELOADING;
}

// A crawl that starts (more stick than last command) may interrupt the weapon action that blocks it.
static void PM_UpdateProneMoveOverride(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (!(ps->pm_flags & PMF_PRONE) || BG_UsingSniperScope(ps))
    {
        ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
        return;
    }
    const usercmd_s& cmd = pm->cmd;
    const usercmd_s& old = pm->oldcmd;
    // Only the size on each axis counts: going from 40 to -60 is growth, from 60 to -40 is not.
    bool grew = (cmd.forwardmove != old.forwardmove && abs(cmd.forwardmove) > abs(old.forwardmove)) ||
                (cmd.rightmove != old.rightmove && abs(cmd.rightmove) > abs(old.rightmove));
    if (grew)
    {
        if (PM_InteruptWeaponWithProneMove(ps))
        {
            ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
            PM_ExitAimDownSight(ps);
        }
    }
    else if (!(ps->pm_flags & PMF_SIGHT_AIMING) && PM_WeaponStateAllowsProneMove(ps->weaponstate))
    {
        // Without fresh stick input the override lifts only once the sight is down and the weapon
        // state permits. Until then PmoveSingle keeps zeroing the prone player's move.
        ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
    }
}

static void PM_UpdateFiringFlag(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    // Cleared first, so each early return below leaves the player marked as not firing.
    ps->eFlags &= ~EF_FIRING;
    if ((ps->pm_flags & PMF_RESPAWNED) || (ps->eFlags & EF_TURRET_ACTIVE))
        return;
    if (ps->weaponstate != WEAPON_READY && ps->weaponstate != WEAPON_FIRING)
        return;
    if (!PM_WeaponAmmoAvailable(ps) || !PM_WeaponNotOverheating(ps) || (ps->weapFlags & PWF_FRIENDLY_FIRE))
        return;
    if ((pm->cmd.buttons & BUTTON_ATTACK) || PM_IsWeaponMinFireTimeElapsed(ps))
        ps->eFlags |= EF_FIRING;
}

static void PM_UpdateBackwardFlag(playerState_s* ps, const usercmd_s& cmd)
{
    // Pure sideways input counts as forward. With both axes at zero the flag keeps its last value,
    // so stopping after a backward run does not clear it.
    if (cmd.forwardmove >= 1)
        ps->pm_flags &= ~PMF_BACKWARDS_RUN;
    else if (cmd.forwardmove < 0)
        ps->pm_flags |= PMF_BACKWARDS_RUN;
    else if (cmd.rightmove != 0)
        ps->pm_flags &= ~PMF_BACKWARDS_RUN;
}

// A player held in place (turret, linked) keeps no ground and no speed.
static void PM_HoldInPlace(playerState_s* ps, pml_t* pml)
{
    PM_ClearLadderFlag(ps);
    ps->groundEntityNum = ENTITYNUM_NONE;
    pml->walking = 0;
    pml->groundPlane = 0;
    pml->almostGroundPlane = 0;
    PM_ZeroVelocity(ps);
}

static void PM_UpdateDeployedWeapon(playerState_s* ps)
{
    // The promotion runs first, so a weapon that becomes deployed with an empty clip can request
    // its breakdown in the same slice.
    if (ps->weaponstate == WEAPON_DEPLOYING && (ps->eFlags & EF_TURRET_ACTIVE))
        ps->weaponstate = WEAPON_DEPLOYED;
    if (ps->weaponstate != WEAPON_DEPLOYED || (ps->weapFlags & PWF_BREAKDOWN_REQUESTED))
        return;
    int clip = BG_ClipForWeapon(ps->weapon);
    bool loaded = clip >= 0 && clip < MAX_AMMO_INDEX && ps->ammoclip[clip] > 0;
    if (loaded && (ps->eFlags & EF_TURRET_ACTIVE))
        return;
    // While this flag stays set the return above is taken, which keeps the event from being added
    // again every slice.
    ps->weapFlags |= PWF_BREAKDOWN_REQUESTED;
    PM_AddEvent(ps, EV_WEAPON_BREAKING_DOWN);
}

// A slice that moved the player less than half as far as his velocity promised (held back by the
// world) takes the velocity of what he really covered.
static void PM_VelocityFromDisplacement(playerState_s* ps, const pml_t* pml)
{
    float moved[3];
    for (int i = 0; i < 3; ++i)
        moved[i] = ps->origin[i] - pml->previous_origin[i];
    float movedSq = moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2];
    float speedSq = ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1] +
                    ps->velocity[2] * ps->velocity[2];
    // Squares are compared, so a quarter here means half the speed. At velocity 200 and frametime
    // 0.05 he should cover 10 units; covering 4 is 80 units per second, and 6400 is below 10000,
    // so the velocity becomes 80. Both divisions need the lower msec clamp in PmoveSingle to stay
    // above zero.
    if (movedSq / (pml->frametime * pml->frametime) < speedSq * 0.25f)
    {
        for (int i = 0; i < 3; ++i)
            ps->velocity[i] = moved[i] / pml->frametime;
    }
}

static void PM_SmoothOldVelocity(playerState_s* ps, const pml_t* pml)
{
    // The slice length in seconds is the blend weight, capped at 1: a 0.05 second slice moves
    // oldVelocity 5 percent of the way to velocity. PM_PlayerInertia compares new motion with this
    // trailing value.
    float k = 1.0f - pml->frametime >= 0.0f ? pml->frametime : 1.0f;
    ps->oldVelocity[0] += k * (ps->velocity[0] - ps->oldVelocity[0]);
    ps->oldVelocity[1] += k * (ps->velocity[1] - ps->oldVelocity[1]);
}

static void PM_MoveOnFoot(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    // Mantle_Check comes after the duck and ground updates so that it works on this slice's state.
    // If the mantle flag turns on there, the aim, sprint, walk and duck updates run a second time
    // in the branch below.
    if (!(ps->pm_flags & PMF_MANTLE))
    {
        PM_UpdateAimDownSightFlag(pm, pml);
        PM_UpdateSprint(pm, pml);
        PM_UpdatePlayerWalkingFlag(pm);
        PM_CheckDuck(pm, pml);
        PM_GroundTrace(pm, pml);
    }
    Mantle_Check(pm, pml);
    if (ps->pm_flags & PMF_MANTLE)
    {
        PM_ClearLadderFlag(ps);
        ps->groundEntityNum = ENTITYNUM_NONE;
        pml->groundPlane = 0;
        pml->walking = 0;
        PM_UpdateAimDownSightFlag(pm, pml);
        PM_UpdateSprint(pm, pml);
        PM_UpdatePlayerWalkingFlag(pm);
        PM_CheckDuck(pm, pml);
        Mantle_Move(pm, ps, pml);
        PM_Weapon(pm, pml);
        return;
    }
    PM_UpdateScriptedAnim(pm, pml);
    PM_UpdatePronePitch(pm, pml);
    PM_DropTimers(ps, pml);
    if (ps->pm_type >= PM_LASTSTAND)
        PM_DeadMove(ps, pml);
    PM_CheckLadderMove(pm, pml);
    if (ps->pm_flags & PMF_LADDER)
        PM_LadderMove(pm, pml);
    else if (ps->waterlevel >= 3)
        PM_SwimMove(pm, pml);
    else if (pml->walking)
        PM_WalkMove(pm, pml);
    else
        PM_AirMove(pm, pml);
    // The move changed the origin, so ground and water are probed again before footsteps and
    // weapon use them. A touchdown during this slice is also caught here, through PM_CrashLand.
    PM_GroundTrace(pm, pml);
    PM_SetWaterLevel(pm);
    PM_Footsteps(pm, pml);
    PM_Weapon(pm, pml);
    PM_FoliageSounds(pm);
    PM_VelocityFromDisplacement(ps, pml);
    PM_SmoothOldVelocity(ps, pml);
    Sys_SnapVector(ps->velocity);
}

static void PM_MoveOnTurret(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    PM_HoldInPlace(ps, pml);
    PM_UpdateAimDownSightFlag(pm, pml);
    PM_UpdateSprint(pm, pml);
    PM_UpdatePlayerWalkingFlag(pm);
    TurretNVGTrigger(pm);
    PM_DropTimers(ps, pml);
    PM_CheckDuck(pm, pml);
    PM_UpdateAimDownSightLerp(pm, pml);
    PM_Footsteps(pm, pml);
    if (ps->weaponstate < WEAPON_DEPLOYING || ps->weaponstate > WEAPON_BREAKING_DOWN)
        PM_ResetWeaponState(ps);
    PM_Weapon_Turret(pm, pml);
}

// The free-flying types: spectator, noclip and UFO.
static void PM_MoveFree(pmove_t* pm, pml_t* pml, void (*move)(pmove_t*, pml_t*), bool checkDuck)
{
    PM_ClearLadderFlag(pm->ps);
    PM_UpdateAimDownSightFlag(pm, pml);
    PM_UpdateSprint(pm, pml);
    PM_UpdatePlayerWalkingFlag(pm);
    if (checkDuck)
        PM_CheckDuck(pm, pml);
    PM_DropTimers(pm->ps, pml);
    move(pm, pml);
    PM_UpdateAimDownSightLerp(pm, pml);
}

static void PM_MoveLinked(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    PM_HoldInPlace(ps, pml);
    PM_UpdateScriptedAnim(pm, pml);
    PM_UpdateAimDownSightFlag(pm, pml);
    PM_UpdateSprint(pm, pml);
    PM_UpdatePlayerWalkingFlag(pm);
    PM_DropTimers(ps, pml);
    PM_CheckDuck(pm, pml);
    PM_Footsteps(pm, pml);
    PM_Weapon(pm, pml);
    PM_VehicleDrive(pm, pml);
}

void PmoveSingle(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    usercmd_s& cmd = pm->cmd;

    BG_AnimUpdatePlayerStateConditions(pm);
    Wii_UpdateDigitalMovement(pm);
    // Stays zero until PM_SetWaterLevel further down, so the steps in between see a dry player.
    // The stance read below therefore takes last stand as prone at any depth.
    ps->waterlevel = 0;
    // Set before the lock checks, so a frozen player still ends up without forward input.
    if (ps->pm_flags & PMF_MELEE_CHARGE)
        cmd.forwardmove = 127;

    // Checked again per slice because an earlier slice of the same command may have changed the
    // weapon state.
    if ((ps->pm_flags & PMF_FROZEN) || ps->weaponstate == WEAPON_DEPLOYING)
    {
        cmd.buttons &= BUTTON_STANCE_HELD | BUTTON_CROUCH | BUTTON_PRONE;
        PM_ZeroMoveInput(&cmd);
        PM_ZeroVelocity(ps);
    }
    else if (ps->pm_flags & PMF_RESPAWNED)
    {
        cmd.buttons &= BUTTON_STANCE_HELD | BUTTON_CROUCH | BUTTON_PRONE | BUTTON_ATTACK;
        PM_ZeroMoveInput(&cmd);
        PM_ZeroVelocity(ps);
    }
    else if (PM_IsPlayerFrozenByWeapon(ps))
    {
        PM_ZeroMoveInput(&cmd);
        cmd.buttons &= ~(BUTTON_JUMP | BUTTON_LEANLEFT | BUTTON_LEANRIGHT);
        PM_ZeroVelocity(ps);
    }
    if (ps->locationSelectionInfo)
    {
        cmd.buttons &= BUTTON_SPRINT | BUTTON_PRONE | BUTTON_CROUCH | BUTTON_ADS | BUTTON_STANCE_HELD;
        PM_ZeroMoveInput(&cmd);
    }
    ps->pm_flags &= ~PMF_NO_STANCE_CHANGE;
    if (ps->pm_type >= PM_DEAD)
        pm->tracemask &= ~CONTENTS_BODY_BITS;

    PM_UpdateProneMoveOverride(pm);
    int stance = PM_GetEffectiveStance(ps);
    if (stance == PM_STANCE_PRONE && (ps->pm_flags & PMF_SIGHT_AIMING) && !BG_UsingSniperScope(ps))
        PM_ZeroMoveInput(&cmd);
    PM_UpdateFiringFlag(pm);
    // Holding attack or prone keeps the respawn lock on, so a button held since the spawn must be
    // let go first. The firing flag above still saw the lock in this slice.
    if (ps->pm_type < PM_DEAD && !(cmd.buttons & (BUTTON_ATTACK | BUTTON_PRONE)))
        ps->pm_flags &= ~PMF_RESPAWNED;

    pml_t pml{};
    // Only the simulated step is clamped; commandTime still jumps to the full serverTime, so time
    // beyond the upper bound is not made up later.
    pml.msec = std::clamp(cmd.serverTime - ps->commandTime, PM_MIN_SLICE_CLAMP_MSEC, PM_MAX_SLICE_CLAMP_MSEC);
    ps->commandTime = cmd.serverTime;
    for (int i = 0; i < 3; ++i)
    {
        pml.previous_origin[i] = ps->origin[i];
        pml.previous_velocity[i] = ps->velocity[i];
    }
    pml.frametime = static_cast<float>(pml.msec) * 0.001f;
#ifdef BRANDVELL_TEST_HOOKS
    if (pm_sliceHook)
        pm_sliceHook(pm, &pml);
#endif

    PM_AdjustAimSpreadScale(pm, &pml);
    PM_UpdateViewAngles(ps, static_cast<float>(pml.msec), &cmd, pm->handler);
    PM_SetWaterLevel(pm);
    PM_UpdatePrecisionADS(pm);
    AngleVectors(ps->viewangles, pml.forward, pml.right, pml.up);
    // Must precede the two zeroings below, so the flag still shows the stick direction of a player
    // whose move they block.
    PM_UpdateBackwardFlag(ps, cmd);
    if (ps->pm_type >= PM_LASTSTAND)
        PM_ZeroMoveInput(&cmd);
    if (stance == PM_STANCE_PRONE && (ps->pm_flags & PMF_PRONEMOVE_OVERRIDDEN))
        PM_ZeroMoveInput(&cmd);
    Mantle_ClearHint(ps);
    PM_MeleeChargeUpdate(pm, &pml);

    switch (ps->pm_type)
    {
    case PM_LASTSTAND:
    case PM_REVIVE:
        PM_ClearLadderFlag(ps);
        // Without the turret flag these two types take the on-foot path below.
        ps->eFlags &= ~EF_TURRET_ACTIVE;
        break;
    case PM_SPECTATOR:
        PM_MoveFree(pm, &pml, PM_FlyMove, true);
        return;
    case PM_NOCLIP:
        PM_MoveFree(pm, &pml, PM_NoclipMove, false);
        return;
    case PM_UFO:
        PM_MoveFree(pm, &pml, PM_UFOMove, false);
        return;
    case PM_NORMAL_LINKED:
    case PM_DEAD_LINKED:
        PM_MoveLinked(pm, &pml);
        return;
    default:
        break;
    }

    PM_UpdateDeployedWeapon(ps);
    if (ps->eFlags & EF_TURRET_ACTIVE)
        PM_MoveOnTurret(pm, &pml);
    else
        PM_MoveOnFoot(pm, &pml);
}

void Pmove(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    usercmd_s& cmd = pm->cmd;
    if ((ps->pm_flags & PMF_FROZEN) || ps->weaponstate == WEAPON_DEPLOYING)
    {
        PM_ZeroMoveInput(&cmd);
        cmd.buttons &= BUTTON_CROUCH | BUTTON_PRONE;
    }
    else if (ps->pm_flags & PMF_RESPAWNED)
    {
        PM_ZeroMoveInput(&cmd);
        cmd.buttons &= BUTTON_CROUCH | BUTTON_PRONE | BUTTON_ATTACK;
    }

    int finalTime = cmd.serverTime;
    if (finalTime < ps->commandTime)
        return;
    // The difference is taken in 64 bits so it cannot overflow. Time older than the catch-up limit
    // is skipped, not simulated.
    if (static_cast<long long>(finalTime) - ps->commandTime > PM_MAX_CATCHUP_MSEC)
        ps->commandTime = finalTime - PM_MAX_CATCHUP_MSEC;
    pm->numtouch = 0;
    while (ps->commandTime != finalTime)
    {
        // With a slice limit of 50, for example, 120 ms would run as 50, 50 and 20. The loop ends
        // because PmoveSingle sets commandTime to the serverTime given here, and the last slice
        // puts the original serverTime back into cmd.
        int msec = std::min(finalTime - ps->commandTime, PM_MAX_SLICE_MSEC);
        cmd.serverTime = ps->commandTime + msec;
        PmoveSingle(pm);
        pm->oldcmd = cmd;
    }
}
