// The host weapon machine: one move's timers, checks and state handling, weapon change with its drops
// and raises, sprint, deploy and breakdown, swimming, forced view-model animations and the resets. It
// reads only the player state, the command, the registry and the dvars, so the server and the client's
// prediction run it to the same result.
#include "bgame/bg_weapons_local.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_player.h"
#include "core/com_print.h"
#include "core/dvar.h"

#include <cmath>

namespace
{
// Callers dereference the result with no null test, for weapon 0 and for raw command numbers
// alike, so this must go through the lookup that falls back to an empty definition.
const WeaponDef* Def(unsigned int weapon)
{
    return BG_WeaponDefOrEmpty(weapon);
}

// Every pm_type numbered PM_DEAD or higher counts as dead, so where a new type is placed in that
// enum decides how the weapon code treats it.
bool IsDead(const playerState_s* ps)
{
    return ps->pm_type >= PM_DEAD;
}

// Weapon sets are bit arrays of 32-bit words: weapon 37 is word 1, bit 5. The range test comes
// first because callers pass command numbers not yet checked, which could index past the array.
bool BitSet(const unsigned int* bits, unsigned int weapon)
{
    return weapon < MAX_PLAYER_WEAPONS && (bits[weapon >> 5] & (1u << (weapon & 31)));
}

// Sprint, deploy, breakdown: each starts its state with its own time and animation.
void StartTimedState(playerState_s* ps, int state, int time, int anim)
{
    ps->weaponstate = state;
    ps->weaponTime = time;
    // A delay left over from the previous state would make PM_Weapon_WeaponTimeAdjust return true
    // when it ran out, and PM_Weapon would then dispatch this state before its time was up.
    ps->weaponDelay = 0;
    PM_StartWeaponAnim(ps, anim);
}

void Sprint_State_Loop(playerState_s* ps)
{
    ps->weaponstate = WEAPON_SPRINT_LOOP;
    // With no time set, Dispatch reaches this state and does nothing, so it lasts until one of the
    // checks changes it, as PM_Weapon_CheckForSprint does when PMF_SPRINTING clears.
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    PM_StartWeaponAnim(ps, WEAPANIM_SPRINT_LOOP);
}

void PM_Weapon_CheckForSprint(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (ps->waterlevel >= 3 || !pm->cmd.weapon)
        return;
    int state = ps->weaponstate;
    // These tests, like the other range tests here, rest on the numeric order of the weapon
    // states. A state inserted in the enum may silently join or split a range.
    if (!(state == WEAPON_READY || BG_WeaponStateInRange(state, WEAPON_RELOADING, WEAPON_MELEE_CHARGE) ||
          BG_WeaponStateInRange(state, WEAPON_DETONATING, WEAPON_SWIM_OUT)))
        return;
    const WeaponDef* def = Def(ps->weapon);
    if (ps->pm_flags & PMF_SPRINTING)
    {
        // A sprint that is already being raised, looped or dropped is not restarted. Sprinting
        // again during the drop waits until the drop has ended in idle, and a later move starts
        // the raise.
        if (!BG_WeaponStateInRange(state, WEAPON_SPRINT_RAISE, WEAPON_SPRINT_DROP))
            StartTimedState(ps, WEAPON_SPRINT_RAISE, def->sprintInTime, WEAPANIM_SPRINT_IN);
    }
    else if (state == WEAPON_SPRINT_RAISE || state == WEAPON_SPRINT_LOOP)
        StartTimedState(ps, WEAPON_SPRINT_DROP, def->sprintOutTime, WEAPANIM_SPRINT_OUT);
}

void PM_Weapon_CheckForDeploy(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    int state = ps->weaponstate;
    if (BG_WeaponStateInRange(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END) ||
        BG_WeaponStateInRange(state, WEAPON_RAISING, WEAPON_DROPPING_QUICK))
        return;
    const WeaponDef* def = Def(ps->weapon);
    // While the weapon reloads or has no ammo the request flag stays set, so deploying is tried
    // again on a later move.
    if ((ps->weapFlags & PWF_DEPLOY_REQUESTED) &&
        !BG_WeaponStateInRange(state, WEAPON_RELOADING, WEAPON_RELOAD_END) && PM_WeaponAmmoAvailable(ps))
    {
        // The flag is cleared before the ground test: a request met in the air or while moving
        // down is dropped, not kept for the landing.
        ps->weapFlags &= ~PWF_DEPLOY_REQUESTED;
        if (ps->groundEntityNum == ENTITYNUM_NONE || ps->velocity[2] < 0.0f)
            return;
        StartTimedState(ps, WEAPON_DEPLOYING, def->deployTime, WEAPANIM_DEPLOY);
    }
    else if (ps->weapFlags & PWF_BREAKDOWN_REQUESTED)
    {
        ps->weapFlags &= ~PWF_BREAKDOWN_REQUESTED;
        StartTimedState(ps, WEAPON_BREAKING_DOWN, def->breakdownTime, WEAPANIM_BREAKDOWN);
    }
}

void PM_Weapon_CheckForNightVision(pmove_t* pm)
{
    // Night vision toggles through the turret's events; the button alone changes nothing here.
    (void)(pm->cmd.buttons & BUTTON_NIGHTVISION);
}

// Leaves the state at WEAPON_SWIM_IN. PM_Weapon turns it into WEAPON_SWIM_OUT once the water level
// is below 3.
void PM_WeaponSwimIn(playerState_s* ps)
{
    PM_AddEvent(ps, EV_STOP_SOUND_ALIAS);
    PM_StartWeaponAnim(ps, WEAPANIM_DROP);
}

// WEAPON_SWIM_OUT has no timer of its own: the next PM_Weapon to reach its water test out of deep
// water makes the weapon ready.
void PM_WeaponSwimOut(playerState_s* ps)
{
    PM_AddEvent(ps, EV_FOLIAGE_SOUND);
    PM_StartWeaponAnim(ps, WEAPANIM_RAISE);
}

void PM_Weapon_FinishWeaponRaise(playerState_s* ps)
{
    ps->weaponstate = WEAPON_READY;
    PM_StartWeaponAnim(ps, WEAPANIM_IDLE);
}

void PM_Weapon_FinishReloadEnd(playerState_s* ps)
{
    ps->weaponstate = WEAPON_READY;
    PM_StartWeaponAnim(ps, WEAPANIM_IDLE);
}

// An alt switch gets a state of its own, but Dispatch ends both raises the same way, through
// PM_Weapon_FinishWeaponRaise once the time has run out.
void PM_Weapon_BeginWeaponRaise(playerState_s* ps, int anim, int time, float spreadScale, bool altswitch)
{
    ps->weaponstate = altswitch ? WEAPON_RAISING_ALTSWITCH : WEAPON_RAISING;
    ps->weaponTime = time;
    ps->aimSpreadScale = spreadScale;
    PM_SetProneMovementOverride(ps);
    PM_StartWeaponAnim(ps, anim);
}

// Runs when the drop is over and takes the weapon the command names now, not the one that began
// the drop. A player who changes their mind halfway therefore gets the last choice without a
// second drop.
void PM_Weapon_FinishWeaponChange(pmove_t* pm, bool quick)
{
    playerState_s* ps = pm->ps;
    unsigned int oldweapon = ps->weapon;
    unsigned int newweapon = pm->cmd.weapon;
    const WeaponDef* newDef = Def(newweapon);
    // Any failed condition turns the choice into weapon 0, empty hands. The vehicle test needs the
    // definition of the requested weapon, so newDef is read before this and again once the final
    // number is known.
    if (Mantle_IsWeaponInactive(ps) || (ps->pm_flags & PMF_LADDER) || !BitSet(ps->weapons, newweapon) ||
        (ps->weapFlags & PWF_DISABLE_WEAPONS) ||
        ((ps->eFlags & EF_VEHICLE_ACTIVE) && !newDef->bCanUseInVehicle) || newweapon >= BG_GetNumWeapons())
        newweapon = 0;
    ps->weapon = newweapon & 0xFF;
    newDef = Def(ps->weapon);
    const WeaponDef* oldDef = Def(oldweapon);
    // Nothing to raise, as when hands that were empty stay empty. The drop state still has to end
    // here, or the weapon would never become ready.
    if (ps->weapon == oldweapon)
    {
        ps->weaponstate = WEAPON_READY;
        PM_StartWeaponAnim(ps, WEAPANIM_IDLE);
        return;
    }
    // weaponold has a bit for each weapon that has been raised before, so it must be read before
    // the next line sets the bit.
    bool firstequip = !BitSet(ps->weaponold, ps->weapon);
    ps->weaponold[ps->weapon >> 5] |= 1u << (ps->weapon & 31);
    // Both numbers must be nonzero: a weapon whose altWeaponIndex is 0 would otherwise treat
    // putting it away as an alt switch.
    bool altswitch =
        !(ps->pm_flags & PMF_SPRINTING) && oldweapon && ps->weapon && ps->weapon == oldDef->altWeaponIndex;
    if (oldDef->bCanUseInVehicle || newDef->bCanUseInVehicle)
        quick = true;
    int anim;
    int time;
    float spreadScale;
    if (altswitch)
    {
        anim = WEAPANIM_ALT_RAISE;
        time = newDef->iAltRaiseTime;
        // An alt switch keeps a wide spread and lifts a narrow one: 200 stays 200, 60 becomes 128.
        // Other raises start at 255.
        spreadScale = ps->aimSpreadScale > 128.0f ? ps->aimSpreadScale : 128.0f;
    }
    else
    {
        spreadScale = 255.0f;
        // The order sets the priority. An empty clip wins over a first raise, and a first raise
        // over a quick one, so a new weapon with an empty clip plays the empty raise but still
        // sends the first-raise event below.
        if (newDef->bNoDropsOrRaises)
        {
            anim = WEAPANIM_IDLE;
            time = 0;
        }
        else if (PM_WeaponClipEmpty(ps))
        {
            anim = WEAPANIM_EMPTY_RAISE;
            time = newDef->iEmptyRaiseTime;
        }
        else if (firstequip)
        {
            anim = WEAPANIM_FIRST_RAISE;
            time = newDef->iFirstRaiseTime;
        }
        else if (quick)
        {
            anim = WEAPANIM_QUICK_RAISE;
            time = newDef->quickRaiseTime;
        }
        else
        {
            anim = WEAPANIM_RAISE;
            time = newDef->iRaiseTime;
        }
        // Raising from empty hands sends no raise event and no player animation; nor does an alt
        // switch, which never enters this branch.
        if (oldweapon)
        {
            PM_AddEvent(ps, firstequip ? EV_FIRST_RAISE_WEAPON : EV_RAISE_WEAPON);
            BG_AnimScriptEvent(ps, ANIM_ET_RAISEWEAPON, 0, 0);
        }
    }
    // Overrides even the alt raise chosen above: the weapon is ready at once, with no time to
    // wait.
    if (newDef->bNoDropsOrRaises)
    {
        ps->weaponstate = WEAPON_READY;
        ps->weaponTime = 0;
        ps->aimSpreadScale = spreadScale;
        PM_SetProneMovementOverride(ps);
        PM_StartWeaponAnim(ps, WEAPANIM_IDLE);
    }
    else
        PM_Weapon_BeginWeaponRaise(ps, anim, time, spreadScale, altswitch);
    BG_SetConditionBit(ps->clientNum, 0, newDef->playerAnimType);
    BG_SetConditionBit(ps->clientNum, 1, newDef->weapClass);
    BG_TakeClipOnlyWeaponIfEmpty(ps, oldweapon);
}

// The forced view-model animation of a script: true when it took the move.
bool ViewModelOverride(playerState_s* ps, const pml_t* pml)
{
    if (!(ps->weapFlags & PWF_FORCED_VIEWMODEL_ANIM))
        return false;
    // A mismatch means the forced animation has not been started. Starting it makes state and
    // weapon match, so later moves skip this block and count the time down instead.
    if (ps->weaponstate != ps->forcedViewAnimWeaponState || ps->weapon != ps->forcedViewAnimWeaponIdx)
    {
        const WeaponDef* def = Def(ps->forcedViewAnimWeaponIdx);
        if (ps->forcedViewAnimWeaponState == WEAPON_RELOADING)
        {
            PM_StartWeaponAnim(ps, WEAPANIM_RELOAD);
            ps->weaponTime = def->iReloadTime;
            PM_AddEvent(ps, EV_RELOAD);
        }
        else if (ps->forcedViewAnimWeaponState == WEAPON_FIRING)
        {
            PM_StartWeaponAnim(ps, WEAPANIM_FIRE);
            ps->weaponTime = def->iFireTime;
            PM_AddEvent(ps, EV_FIRE_WEAPON);
        }
        else
        {
            Com_PrintWarning(CON_CHANNEL_ANIM,
                             "Trying to force viewmodel to play an animation not supported by code: %u.\n",
                             (unsigned int)ps->forcedViewAnimWeaponState);
            // Dropping the flag and returning false lets the normal machine run in this same move,
            // and keeps the warning from repeating every move.
            ps->weapFlags &= ~PWF_FORCED_VIEWMODEL_ANIM;
            return false;
        }
        // The player's own weapon must be saved before the next line replaces it; it is put back
        // when the time runs out.
        ps->forcedViewAnimOriginalWeaponIdx = ps->weapon;
        ps->weapon = ps->forcedViewAnimWeaponIdx;
        ps->weaponstate = ps->forcedViewAnimWeaponState;
        return true;
    }
    ps->weaponTime -= pml->msec;
    if (ps->weaponTime <= 0)
    {
        ps->weapon = ps->forcedViewAnimOriginalWeaponIdx;
        ps->weapFlags &= ~PWF_FORCED_VIEWMODEL_ANIM;
        ps->weaponTime = 0;
        PM_StartWeaponAnim(ps, WEAPANIM_IDLE);
    }
    return true;
}

// True while the player keeps the trigger down with nothing more to fire for it: the shot limit is
// reached, or a hold-to-throw grenade or mine is in hand. PM_Weapon_WeaponTimeAdjust uses this to
// keep the timer from reaching zero.
bool HoldsAtShotLimit(const pmove_t* pm)
{
    const playerState_s* ps = pm->ps;
    const WeaponDef* def = Def(ps->weapon);
    // A trigger pull made during the burst lifts the limit, so the timer may end and the shot
    // count be cleared although the button is still down.
    bool limit = ShotLimitReached(ps, def) && !(ps->weapFlags & PWF_TRIGGER_PULLED_DURING_BURST);
    bool holdToThrow =
        (def->weapType == WEAPTYPE_GRENADE || def->weapType == WEAPTYPE_MINE) && def->holdButtonToThrow;
    return (limit || holdToThrow) && (pm->cmd.buttons & BUTTON_ATTACK) && ps->weapon == pm->cmd.weapon &&
           PM_WeaponAmmoAvailable(ps) != 0;
}

// Called when both timers are zero, or on the move in which weaponDelay ends. The state tells what
// has just finished, and the case starts what follows.
void PM_Weapon_Dispatch(pmove_t* pm, bool delayedAction)
{
    playerState_s* ps = pm->ps;
    switch (ps->weaponstate)
    {
    case WEAPON_RAISING:
    case WEAPON_RAISING_ALTSWITCH:
        PM_Weapon_FinishWeaponRaise(ps);
        return;
    case WEAPON_DROPPING:
        PM_Weapon_FinishWeaponChange(pm, false);
        return;
    case WEAPON_DROPPING_QUICK:
        PM_Weapon_FinishWeaponChange(pm, true);
        return;
    case WEAPON_RELOADING:
    case WEAPON_RELOADING_INTERUPT:
        PM_Weapon_FinishReload(pm, delayedAction);
        return;
    case WEAPON_RELOAD_START:
    case WEAPON_RELOAD_START_INTERUPT:
        PM_Weapon_FinishReloadStart(pm, delayedAction);
        return;
    case WEAPON_RELOAD_END:
        PM_Weapon_FinishReloadEnd(ps);
        return;
    case WEAPON_MELEE_CHARGE:
        PM_Weapon_MeleeCharge(pm);
        return;
    case WEAPON_MELEE_INIT:
        PM_Weapon_MeleeFire(pm);
        return;
    case WEAPON_MELEE_FIRE:
        PM_Weapon_MeleeEnd(ps);
        return;
    case WEAPON_MELEE_END:
    case WEAPON_OFFHAND_END:
    case WEAPON_SPRINT_DROP:
        PM_Weapon_Idle(ps);
        return;
    case WEAPON_OFFHAND_INIT:
        PM_Weapon_OffHandPrepare(pm);
        return;
    case WEAPON_OFFHAND_PREPARE:
        PM_Weapon_OffHandHold(pm);
        return;
    case WEAPON_OFFHAND_HOLD:
        PM_Weapon_OffHand(pm);
        return;
    case WEAPON_OFFHAND_START:
        PM_Weapon_OffHandStart(pm);
        return;
    case WEAPON_OFFHAND:
        PM_Weapon_OffHandEnd(ps);
        return;
    case WEAPON_DETONATING:
        PM_Detonate(ps, delayedAction);
        return;
    case WEAPON_SPRINT_RAISE:
        Sprint_State_Loop(ps);
        return;
    case WEAPON_SPRINT_LOOP:
    case WEAPON_DEPLOYED:
        return;
    case WEAPON_DEPLOYING:
        PM_AddEvent(ps, EV_WEAPON_FINISH_DEPLOYING);
        return;
    case WEAPON_BREAKING_DOWN:
        PM_Weapon_Idle(ps);
        PM_AddEvent(ps, EV_WEAPON_FINISH_BREAKING_DOWN);
        return;
    case WEAPON_SWIM_IN:
        PM_WeaponSwimIn(ps);
        return;
    case WEAPON_SWIM_OUT:
        PM_WeaponSwimOut(ps);
        return;
    case WEAPON_READY:
    case WEAPON_FIRING:
    case WEAPON_RECHAMBERING:
        // The || stops at the first true test, and the three calls get a pm they may change, so
        // their order matters. The frozen test comes last, which means those checks still run for
        // a frozen player.
        if (!ps->weapon || !PM_Weapon_ShouldBeFiring(pm, delayedAction) || PM_Weapon_CheckFriendlyFire(pm) ||
            PM_Weapon_CheckGrenadeHold(pm, delayedAction) || (ps->pm_flags & PMF_FROZEN))
            return;
        PM_Weapon_FireWeapon(ps, delayedAction);
        return;
    default:
        return;
    }
}
} // namespace

bool BG_IsBuddyActive()
{
    // Asked several times in every slice of every move: the answer is kept until the registry changes.
    static DvarKeptLookup activeLookup{"wii_buddyActive"};
    const dvar_s* active = Dvar_FindVarKept(&activeLookup);
    // A dvar that is not found counts as no buddy.
    return active && active->current.enabled;
}

// Also ends offhand use and the prone override. It leaves weaponShotCount and grenadeTimeLeft
// alone, so callers that need those cleared do it themselves. For a dead player the state is reset
// but the animation stays as it was.
void PM_Weapon_Idle(playerState_s* ps)
{
    ps->weapFlags &= ~PWF_USING_OFFHAND;
    ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    ps->weaponstate = WEAPON_READY;
    PM_StartWeaponAnim(ps, WEAPANIM_IDLE);
}

void PM_StartWeaponAnim(playerState_s* ps, int anim)
{
    if (IsDead(ps))
        return;
    // Flipping the bit makes a repeat of the same animation visible as a change: from 0, starting
    // fire (2) twice gives 0x202 and then 2.
    ps->weapAnim = ((ps->weapAnim & ANIM_TOGGLEBIT) ^ ANIM_TOGGLEBIT) | anim;
}

void PM_ContinueWeaponAnim(playerState_s* ps, int anim)
{
    // Compared without the toggle bit, so an animation already running goes on instead of starting
    // over.
    if ((ps->weapAnim & ~ANIM_TOGGLEBIT) != anim)
        PM_StartWeaponAnim(ps, anim);
}

int BG_GetViewmodelWeaponIndex(const playerState_s* ps)
{
    if (ps->weapFlags & PWF_USING_OFFHAND)
        return static_cast<int>(ps->offHandIndex);
    return static_cast<int>(ps->weapon);
}

void PM_ResetWeaponState(playerState_s* ps)
{
    PM_Weapon_Idle(ps);
    if (BG_IsBuddyActive())
        PM_Weapon_Idle_Buddy(ps);
}

// Returns false, changing nothing, during a shot, melee or offhand use. Ready, raising, dropping,
// rechambering and reloading carry on and return true; any other state is cut short to idle first.
bool PM_InteruptWeaponWithProneMove(playerState_s* ps)
{
    int state = ps->weaponstate;
    if (BG_WeaponStateInRange(state, WEAPON_MELEE_INIT, WEAPON_OFFHAND_END) || state == WEAPON_FIRING)
        return false;
    if (BG_WeaponStateInRange(state, WEAPON_READY, WEAPON_DROPPING_QUICK) ||
        BG_WeaponStateInRange(state, WEAPON_RECHAMBERING, WEAPON_RELOAD_END))
        return true;
    PM_ResetWeaponState(ps);
    return true;
}

// Returns true only on the move in which weaponDelay runs out. The end of weaponTime is not
// reported by the result: PM_Weapon reads it from the field.
bool PM_Weapon_WeaponTimeAdjust(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    int msec = pml->msec;
    if (ps->weaponRestrictKickTime > 0)
    {
        ps->weaponRestrictKickTime -= msec;
        if (ps->weaponRestrictKickTime < 0)
            ps->weaponRestrictKickTime = 0;
    }
    if (ps->weaponTime)
    {
        ps->weaponTime -= msec;
        if (ps->weaponTime <= 0)
        {
            int state = ps->weaponstate;
            // After the last shot of a burst the weapon is already ready, but weaponTime now holds
            // the cooldown and keeps PM_Weapon from dispatching the next shot.
            if (state == WEAPON_FIRING && WeaponUsesBurstCooldown(ps->weapon) && !BurstFirePending(ps))
            {
                float cooldown = player_burstFireCooldown->current.value;
                // Seconds become rounded milliseconds, so 0.2 gives 200. A cooldown of 0 still
                // gives 1, which leaves the timer running until the next adjustment.
                ps->weaponTime = cooldown != 0.0f ? (int)floorf(cooldown * 1000.0f + 0.5f) : 1;
                PM_ContinueWeaponAnim(ps, WEAPANIM_IDLE);
                ps->weaponstate = WEAPON_READY;
                return false;
            }
            if (!BG_WeaponStateInRange(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END) &&
                HoldsAtShotLimit(pm))
            {
                // Parks the timer: with 16 ms moves it goes from 1 to -15 and back to 1 for as
                // long as the trigger is held, so its end never lets Dispatch run. Releasing the
                // trigger takes the other branch.
                ps->weaponTime = 1;
                if (BG_WeaponStateInRange(state, WEAPON_RELOADING, WEAPON_RELOAD_END))
                {
                    // A reload must be allowed to finish with the trigger down, so its timer does
                    // end and the shot count starts afresh.
                    ps->weaponTime = 0;
                    ps->weaponShotCount = 0;
                }
                else if (BG_WeaponStateInRange(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END) ||
                         state == WEAPON_FIRING)
                {
                    PM_ContinueWeaponAnim(ps, WEAPANIM_IDLE);
                    ps->weaponstate = WEAPON_READY;
                }
                else if (state == WEAPON_RECHAMBERING)
                    PM_Weapon_FinishRechamber(ps);
            }
            else
            {
                // Releasing the trigger, or a new pull during the burst, begins a new count. A
                // burst still pending keeps its count, since clearing it would lose track of the
                // shots already fired.
                if ((!(pm->cmd.buttons & BUTTON_ATTACK) ||
                     (ps->weapFlags & PWF_TRIGGER_PULLED_DURING_BURST)) &&
                    !BurstFirePending(ps))
                    ps->weaponShotCount = 0;
                // The overshoot is dropped: 10 ms left in a 16 ms move gives 0, not -6, and the
                // spare 6 ms are not credited to the next action.
                ps->weaponTime = 0;
            }
        }
    }
    if (ps->weaponDelay)
    {
        ps->weaponDelay -= msec;
        if (ps->weaponDelay <= 0)
        {
            ps->weaponDelay = 0;
            return true;
        }
    }
    return false;
}

void PM_BeginWeaponChange(playerState_s* ps, unsigned int newweapon, bool quick)
{
    // Weapon 0 means putting the weapon away and passes; a weapon the player does not own is
    // ignored.
    if (newweapon && !BitSet(ps->weapons, newweapon))
        return;
    int state = ps->weaponstate;
    // A drop under way is not restarted. PM_Weapon_FinishWeaponChange reads the wanted weapon from
    // the command when the drop ends.
    if (state == WEAPON_DROPPING || state == WEAPON_DROPPING_QUICK)
        return;
    const WeaponDef* newDef = Def(newweapon);
    const WeaponDef* curDef = Def(ps->weapon);
    if (newDef->weapClass == WEAPCLASS_PISTOL)
        quick = true;
    if (BG_WeaponStateInRange(state, WEAPON_RELOADING, WEAPON_RELOAD_END))
        BG_AddPredictableEventToPlayerstate(EV_STOP_WEAPON_SOUND, (unsigned int)state, ps);
    ps->weaponDelay = 0;
    // There is no drop to play with empty hands, a weapon no longer owned or a running grenade
    // timer. The zero time lets Dispatch finish the change as early as this same move.
    if (!ps->weapon || !BitSet(ps->weapons, ps->weapon) || ps->grenadeTimeLeft > 0)
    {
        ps->weaponTime = 0;
        ps->weaponstate = quick ? WEAPON_DROPPING_QUICK : WEAPON_DROPPING;
        ps->grenadeTimeLeft = 0;
        PM_SetProneMovementOverride(ps);
        return;
    }
    if (newDef->bCanUseInVehicle)
        quick = true;
    bool sprinting = (ps->pm_flags & PMF_SPRINTING) != 0;
    bool oldWeaponNoAmmo = PM_WeaponClipEmpty(ps);
    bool altswitch = false;
    if (!sprinting && !oldWeaponNoAmmo && newweapon && newweapon == curDef->altWeaponIndex)
    {
        int clip = newDef->iClipIndex;
        // An alternate with an empty clip gets an ordinary change. Say its clip index is 3 and
        // ammoclip[3] is 0: altswitch stays false. Unlimited ammo, or no clip index above 0,
        // counts as having rounds.
        bool newHasRounds = newDef->unlimitedAmmo || (clip > 0 && ps->ammoclip[clip] != 0) || clip <= 0;
        altswitch = newHasRounds;
    }
    ps->grenadeTimeLeft = 0;
    if (altswitch)
    {
        PM_AddEvent(ps, EV_WEAPON_ALT);
        PM_StartWeaponAnim(ps, WEAPANIM_ALT_DROP);
    }
    else
    {
        PM_AddEvent(ps, EV_PUTAWAY_WEAPON);
        // A sprinting player gets no drop animation, yet the drop time below still applies.
        if (!sprinting && !curDef->bNoDropsOrRaises)
            PM_StartWeaponAnim(ps, oldWeaponNoAmmo ? WEAPANIM_EMPTY_DROP
                                   : quick         ? WEAPANIM_QUICK_DROP
                                                   : WEAPANIM_DROP);
    }
    if (!altswitch && !(ps->pm_flags & PMF_MANTLE))
        BG_AnimScriptEvent(ps, ANIM_ET_DROPWEAPON, 0, 1);
    ps->weaponstate = quick ? WEAPON_DROPPING_QUICK : WEAPON_DROPPING;
    PM_SetProneMovementOverride(ps);
    // The order alt, empty, quick, normal matches the choice of animation above; change both
    // together, or an animation will run with another one's time.
    if (curDef->bNoDropsOrRaises)
        ps->weaponTime = 0;
    else if (altswitch)
        ps->weaponTime = curDef->iAltDropTime;
    else if (oldWeaponNoAmmo)
        ps->weaponTime = curDef->iEmptyDropTime;
    else if (quick)
        ps->weaponTime = curDef->quickDropTime;
    else
        ps->weaponTime = curDef->iDropTime;
}

void PM_Weapon_CheckForChangeWeapon(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    int state = ps->weaponstate;
    if (ps->waterlevel == 3 || BG_WeaponStateInRange(state, WEAPON_MELEE_INIT, WEAPON_OFFHAND_END))
        return;
    // A reload or rechamber may be broken off at any point, but a shot still being timed or a
    // pending delay holds the change back.
    if (ps->weaponTime && !BG_WeaponStateInRange(state, WEAPON_RECHAMBERING, WEAPON_RELOAD_END))
    {
        if (BG_WeaponStateInRange(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END) || state == WEAPON_FIRING ||
            ps->weaponDelay)
            return;
    }
    if (ps->weapon)
    {
        if (Mantle_IsWeaponInactive(ps) || (ps->pm_flags & PMF_LADDER))
        {
            PM_BeginWeaponChange(ps, 0, true);
            return;
        }
        if (ps->weapFlags & PWF_DISABLE_WEAPONS)
        {
            PM_BeginWeaponChange(ps, 0, false);
            return;
        }
    }
    unsigned int wanted = pm->cmd.weapon;
    bool quick = (ps->mantleState.flags & 0x80) != 0;
    // A respawning or frozen player keeps the weapon in hand, but with empty hands can still raise
    // one.
    bool held = (ps->pm_flags & (PMF_RESPAWNED | PMF_FROZEN)) && ps->weapon != 0;
    if (ps->eFlags & EF_VEHICLE_ACTIVE)
    {
        if (!ps->weapon && !wanted)
            return;
        // In a vehicle a weapon not allowed there is not merely refused: the one in hand is put
        // away as well.
        if (Def(wanted)->bCanUseInVehicle)
        {
            if (wanted == ps->weapon || state == WEAPON_DEPLOYING || held ||
                (wanted && !BG_IsWeaponValid(ps, wanted)))
                return;
            PM_BeginWeaponChange(ps, wanted, quick);
        }
        else if (ps->weapon)
            PM_BeginWeaponChange(ps, 0, false);
        return;
    }
    if (wanted != ps->weapon && state != WEAPON_DEPLOYING && !held &&
        (!wanted || BitSet(ps->weapons, wanted)))
    {
        // A deployed weapon is never dropped directly. This clears the turret flag unless a
        // breakdown has already been requested, and leaves the change itself to a later move.
        if (state == WEAPON_DEPLOYED)
        {
            if (!(ps->weapFlags & PWF_BREAKDOWN_REQUESTED))
                ps->eFlags &= ~EF_TURRET_ACTIVE;
            return;
        }
        if (state == WEAPON_BREAKING_DOWN)
            return;
        if (ps->eFlags & EF_TURRET_ACTIVE)
        {
            // Only asks for the breakdown; PM_Weapon_CheckForDeploy is the step that consumes this
            // flag and starts the timed state.
            ps->weapFlags |= PWF_BREAKDOWN_REQUESTED;
            PM_AddEvent(ps, EV_WEAPON_BREAKING_DOWN);
            return;
        }
        PM_BeginWeaponChange(ps, wanted, quick);
        return;
    }
    if (wanted == ps->weapon && (state == WEAPON_DROPPING || state == WEAPON_DROPPING_QUICK))
    {
        // The player has gone back to the weapon being lowered, so the drop is cancelled. Two
        // animations are started, which flips the toggle bit twice: a drop of 10 becomes 0x200,
        // then 1.
        PM_Weapon_Idle(ps);
        PM_StartWeaponAnim(ps, WEAPANIM_FORCED_IDLE);
    }
    else if (ps->weapon && !BitSet(ps->weapons, ps->weapon))
        PM_BeginWeaponChange(ps, 0, false);
}

void PM_Weapon(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    // BG_GetViewmodelWeaponIndex shows the offhand weapon while this flag is set, so it must not
    // outlive the offhand states.
    if (!BG_WeaponStateInRange(ps->weaponstate, WEAPON_OFFHAND_PREPARE, WEAPON_OFFHAND))
        ps->weapFlags &= ~PWF_USING_OFFHAND;
    if (IsDead(ps))
    {
        ps->weapon = 0;
        return;
    }
    // The forced animation comes first because its timer has to run even when a respawn or a
    // turret would end the move here.
    if (ViewModelOverride(ps, pml) || (ps->pm_flags & PMF_RESPAWNED) || (ps->eFlags & EF_TURRET_ACTIVE))
        return;
    if (ps->waterlevel < 3)
    {
        if (ps->weaponstate == WEAPON_SWIM_IN)
            ps->weaponstate = WEAPON_SWIM_OUT;
        else if (ps->weaponstate == WEAPON_SWIM_OUT)
            ps->weaponstate = WEAPON_READY;
    }
    else
    {
        bool delayed = PM_Weapon_WeaponTimeAdjust(pm, pml);
        if (!BurstFirePending(ps))
            PM_Weapon_CheckForMelee(pm, delayed);
        // Offhand and melee actions already under way go on through the machine below; the swim
        // state is entered only once they are over.
        int state = ps->weaponstate;
        if (BG_WeaponStateInRange(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND) ||
            BG_WeaponStateInRange(state, WEAPON_MELEE_INIT, WEAPON_MELEE_FIRE))
        {
        }
        else if (state != WEAPON_SWIM_IN)
        {
            ps->weaponstate = WEAPON_SWIM_IN;
            ps->weapFlags |= PWF_SWIM_ENTRY_PENDING;
        }
        else if (ps->weapFlags & PWF_SWIM_ENTRY_PENDING)
            ps->weapFlags &= ~PWF_SWIM_ENTRY_PENDING;
        else
            return;
    }
    if (BG_IsBuddyActive())
        PM_Weapon_Buddy(pm, pml);
    PM_UpdateAimDownSightLerp(pm, pml);
    PM_UpdateHoldBreath(pm, pml);
    if (PM_UpdateGrenadeThrow(ps, pml))
        return;
    UpdatePendingTriggerPull(pm);
    bool delayedAction = PM_Weapon_WeaponTimeAdjust(pm, pml);
    // While a burst is pending none of these checks runs, so sprinting, a change or a reload
    // cannot cut it off halfway.
    if (!BurstFirePending(ps))
    {
        PM_Weapon_CheckForNightVision(pm);
        // The checks work on the same state, each seeing what the one before has set, so their
        // order is their priority. A sprint started here, for instance, is what the deploy, change
        // and reload checks then find.
        PM_Weapon_CheckForSprint(pm);
        PM_Weapon_CheckForDeploy(pm);
        PM_Weapon_CheckForOffHand(pm);
        PM_Weapon_CheckForChangeWeapon(pm);
        PM_Weapon_CheckForReload(pm);
        PM_Weapon_CheckForMelee(pm, delayedAction);
        PM_Weapon_CheckForDetonation(pm);
        PM_Weapon_CheckForGrenadeThrowCancel(pm);
    }
    if (PM_Weapon_CheckForRechamber(ps, delayedAction))
        return;
    // Crawling without being fully aimed, or any melee state, holds the spread at its widest.
    if (((ps->pm_flags & PMF_PRONE) && (pm->cmd.forwardmove || pm->cmd.rightmove) &&
         ps->fWeaponPosFrac != 1.0f) ||
        BG_WeaponStateInRange(ps->weaponstate, WEAPON_MELEE_INIT, WEAPON_MELEE_END))
        ps->aimSpreadScale = 255.0f;
    // Both sides are plain 0 or 1, so & works like && here. A delay that has just ended dispatches
    // even with weaponTime still running, as a shot may come partway through its state; otherwise
    // both timers must be zero.
    if (!delayedAction & ((ps->weaponTime | ps->weaponDelay) != 0))
        return;
    PM_Weapon_Dispatch(pm, delayedAction);
}

// Looks only at weapon changes. It neither counts the normal timers down nor dispatches, so a drop
// begun here is finished by PM_Weapon.
void PM_Weapon_Turret(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    if (IsDead(ps))
    {
        ps->weapon = 0;
        return;
    }
    if (ViewModelOverride(ps, pml) || (ps->pm_flags & PMF_RESPAWNED) || (ps->eFlags & EF_VEHICLE_ACTIVE) ||
        BurstFirePending(ps))
        return;
    PM_Weapon_CheckForChangeWeapon(pm);
}
