// Aiming down the sight: the per-move flag, the fraction that moves toward the sight or the hip, and the
// breath a scoped weapon lets the player hold.
#include "bgame/bg_weapons_local.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_player.h"
#include "bgame/bg_vec.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "platform/dpd_filter.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"

namespace
{
// The weapon the sight functions read: the vehicle's or turret's while the player uses one.
const WeaponDef* AdsWeapon(const pmove_t* pm)
{
    // A handler number outside the table falls back to entry 0, so the lookup stays within
    // pmoveHandlers. An entry without a getPlayerWeapon callback leaves the choice to ps->weapon.
    const pmoveHandler_t& handler = pmoveHandlers[pm->handler < PMOVE_HANDLER_COUNT ? pm->handler : 0];
    unsigned int weapon = handler.getPlayerWeapon
                              ? (unsigned int)handler.getPlayerWeapon(pm->ps, pm->localClientNum)
                              : pm->ps->weapon;
    return BG_WeaponDefOrEmpty(weapon);
}

// Breath rules read the view-model weapon, while the aiming functions use AdsWeapon.
const WeaponDef* BreathWeapon(const playerState_s* ps)
{
    return BG_WeaponDefOrEmpty((unsigned int)BG_GetViewmodelWeaponIndex(ps));
}

// The dvar is in seconds; holdBreathTimer and pml->msec count milliseconds, so 4.5 becomes 4500.
int BreathHoldTime()
{
    return (int)(1000.0f * player_breath_hold_time->current.value);
}

int BreathGaspTime()
{
    return (int)(1000.0f * player_breath_gasp_time->current.value);
}

// The exact comparison with 1.0f works because PM_UpdateAimDownSightLerp clamps the fraction to
// exactly 1.0f when the sight is fully up. Part-way up, no breath can be held.
bool CanHoldBreath(const playerState_s* ps)
{
    const WeaponDef* def = BreathWeapon(ps);
    return ps->fWeaponPosFrac == 1.0f && def->overlayReticle && def->weapClass != WEAPCLASS_ITEM;
}

// Decides from the player's state alone; the button is tested by the caller. Reloading and
// rechambering are not refused here: PM_UpdateAimDownSightLerp lowers the sight for those while
// the flag stays set.
bool PM_IsAdsAllowed(const pmove_t* pm, const pml_t* pml)
{
    const playerState_s* ps = pm->ps;
    switch (ps->pm_type)
    {
    case PM_NOCLIP:
    case PM_UFO:
    case PM_SPECTATOR:
    case PM_INTERMISSION:
    case PM_DEAD:
    case PM_DEAD_LINKED:
        return false;
    default:
        break;
    }
    if (ps->pm_type == PM_NORMAL_LINKED && pml->almostGroundPlane)
        return false;
    const WeaponDef* def = AdsWeapon(pm);
    if (!def->aimDownSight)
        return false;
    // Water level 3 blocks the sight, except for a player who is linked.
    if (ps->waterlevel == 3 && ps->pm_type != PM_NORMAL_LINKED)
        return false;
    int state = ps->weaponstate;
    if (BG_WeaponStateInRange(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END) ||
        BG_WeaponStateInRange(state, WEAPON_RAISING, WEAPON_DROPPING_QUICK) ||
        BG_WeaponStateInRange(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END))
        return false;
    if (ps->weapFlags & PWF_DISABLE_ADS)
        return false;
    // The clip index is tested first because a weapon without a clip has no ammoclip slot to read.
    if (def->noAdsWhenMagEmpty && def->iClipIndex > 0 && ps->ammoclip[def->iClipIndex] == 0)
        return false;
    return true;
}

void PM_EndHoldBreath(playerState_s* ps)
{
    ps->weapFlags &= ~PWF_HOLDING_BREATH;
}

void PM_StartHoldBreath(playerState_s* ps)
{
    ps->weapFlags |= PWF_HOLDING_BREATH;
}

// Full aim picks one of three presets, with the reticle taking priority over precision aiming.
// Below full aim the resting preset is restored, and only if the current one differs, which avoids
// selecting it again on each move of the sight.
void PM_UpdateFilterPreset(const playerState_s* ps, const WeaponDef* def)
{
    if (ps->fWeaponPosFrac == 1.0f)
    {
        Wii_SelectFilterPreset(def->overlayReticle         ? FILTER_SCOPE
                               : ps->fPrecisionFrac > 0.0f ? FILTER_PRECISION
                                                           : FILTER_ADS);
        return;
    }
    int resting = Wii_ZapperIsEnabled() ? FILTER_ZAPPER : FILTER_DEFAULT;
    if (curWiiFilterPreset && curWiiFilterPreset->current.integer != resting)
        Wii_DefaultFilterPreset();
}
} // namespace

// Any fraction above zero counts, so the scope is already in use while the sight is still rising.
// An unknown weapon number gives no definition and reads as no scope.
bool BG_UsingSniperScope(const playerState_s* ps)
{
    const WeaponDef* def = BG_GetWeaponDef(ps->weapon);
    return def && def->overlayMaterial && ps->fWeaponPosFrac > 0.0f;
}

void PM_ExitAimDownSight(playerState_s* ps)
{
    PM_AddEvent(ps, EV_RESET_ADS);
    ps->pm_flags &= ~PMF_SIGHT_AIMING;
}

// The flag is rebuilt from nothing on each call, so releasing the button or losing permission
// drops it without a separate exit step. The lerp reads the flag as its request and must run after
// this to see the current command.
void PM_UpdateAimDownSightFlag(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    ps->pm_flags &= ~PMF_SIGHT_AIMING;
    if ((pm->cmd.buttons & BUTTON_ADS) && PM_IsAdsAllowed(pm, pml))
    {
        // Prone with an unscoped weapon, the sight can be raised by a fresh press even while
        // moving, and the override flag records that. Once the button was already down in the
        // previous command, any movement input drops the sight.
        if (!(ps->pm_flags & PMF_PRONE) || BG_UsingSniperScope(ps))
            ps->pm_flags |= PMF_SIGHT_AIMING;
        else if (!((pm->oldcmd.buttons & BUTTON_ADS) && (pm->cmd.forwardmove || pm->cmd.rightmove)))
            ps->pm_flags |= PMF_SIGHT_AIMING | PMF_PRONEMOVE_OVERRIDDEN;
    }
    // Mirrors the final state of the flag, so it has to follow every change made above.
    BG_SetConditionValue(ps->clientNum, 7, (ps->pm_flags & PMF_SIGHT_AIMING) ? 1 : 0);
}

// Turns the flag into movement of fWeaponPosFrac between 0 (hip) and 1 (sight). Weapon states may
// overrule the request first, then the exit delay may hold it, and only then is the fraction
// stepped.
void PM_UpdateAimDownSightLerp(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = AdsWeapon(pm);
    // Damage under a reticle overlay snaps the weapon to the hip in one step, with no lowering
    // time.
    if (def->overlayReticle && ps->damageCount && player_scopeExitOnDamage->current.enabled)
    {
        PM_ExitAimDownSight(ps);
        ps->fWeaponPosFrac = 0.0f;
        ps->adsDelayTime = 0;
        return;
    }
    if (!def->aimDownSight)
    {
        ps->fWeaponPosFrac = 0.0f;
        ps->adsDelayTime = 0;
        return;
    }
    int state = ps->weaponstate;
    bool adsRequested = (ps->pm_flags & PMF_SIGHT_AIMING) != 0;
    // A whole-magazine reload keeps the weapon down until the time left fits the transition. With
    // a transition time of 300, the sight may rise again once weaponTime is 300 or less. Segmented
    // reloads apply that test only to their end state.
    if (!def->bSegmentedReload && state == WEAPON_RELOADING && ps->weaponTime > def->iPositionReloadTransTime)
        adsRequested = false;
    else if (def->bSegmentedReload &&
             (BG_WeaponStateInRange(state, WEAPON_RELOADING, WEAPON_RELOAD_START_INTERUPT) ||
              (state == WEAPON_RELOAD_END && ps->weaponTime > def->iPositionReloadTransTime)))
        adsRequested = false;
    else if (state == WEAPON_RECHAMBERING && !def->bRechamberWhileAds)
        adsRequested = false;
    // For these weapons a shot still waiting on weaponDelay pulls the sight up even without the
    // button.
    if (def->adsFireOnly && state == WEAPON_FIRING && ps->weaponDelay)
        adsRequested = true;
    if (ps->fWeaponPosFrac == 1.0f && !adsRequested && player_adsExitDelay->current.integer > 0)
    {
        // Zero means no delay is running, so the deadline is set once and not pushed back by later
        // moves. With a delay of 200 begun at server time 1000, the request is kept until 1200.
        if (!ps->adsDelayTime)
            ps->adsDelayTime = pm->cmd.serverTime + player_adsExitDelay->current.integer;
        if (ps->adsDelayTime > pm->cmd.serverTime)
            adsRequested = true;
        else
            ps->adsDelayTime = 0;
    }
    else
        ps->adsDelayTime = 0;
    // Already at the wanted end: nothing to move, and the filter preset was chosen by the step
    // that got here.
    if ((adsRequested && ps->fWeaponPosFrac == 1.0f) || (!adsRequested && ps->fWeaponPosFrac == 0.0f))
        return;
    // Both entries are fractions per millisecond, index 0 for raising and 1 for lowering. At 0.005
    // a 50 ms move adds 0.25, so four such moves complete the raise.
    float rate = adsRequested ? def->fOOPosAnimLength[0] : -def->fOOPosAnimLength[1];
    float frac = ps->fWeaponPosFrac + (float)pml->msec * rate;
    ps->fWeaponPosFrac = frac < 0.0f ? 0.0f : frac > 1.0f ? 1.0f : frac;
    PM_UpdateFilterPreset(ps, def);
}

// A shot costs breath and ends the hold. With a hold time of 4000 and a fire delay of 1000, a
// timer at 3500 stops at 4000. A timer already at or past the hold time is left alone, so firing
// does not shorten the recovery.
void PM_HoldBreathFire(playerState_s* ps)
{
    if (CanHoldBreath(ps) && ps->holdBreathTimer < BreathHoldTime())
    {
        ps->holdBreathTimer += (int)(1000.0f * player_breath_fire_delay->current.value);
        if (ps->holdBreathTimer > BreathHoldTime())
            ps->holdBreathTimer = BreathHoldTime();
    }
    PM_EndHoldBreath(ps);
}

// One timer serves both phases: it counts up while breath is held and down while the player
// recovers. The result is holdBreathScale, which is 0 for full steadiness and 1 for normal.
void PM_UpdateHoldBreath(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    if (!wii_nunchuk_aiming_scope_enabled || !wii_nunchuk_aiming_scope_enabled->current.enabled)
    {
        ps->holdBreathScale = 0.0f;
        return;
    }
    int holdTime = BreathHoldTime();
    int gaspTime = BreathGaspTime();
    // A hold time of zero or less switches the feature off with a neutral scale, and keeps the
    // division below from running with it.
    if (holdTime <= 0)
    {
        PM_EndHoldBreath(ps);
        ps->holdBreathScale = 1.0f;
        ps->holdBreathTimer = 0;
        return;
    }
    // A hold begins only from a fully drained timer. With the button down and the timer above zero
    // neither branch runs, so a hold in progress continues and a spent one waits for recovery.
    if (!CanHoldBreath(ps) || !(pm->cmd.buttons & BUTTON_HOLDBREATH))
        PM_EndHoldBreath(ps);
    else if (!ps->holdBreathTimer)
        PM_StartHoldBreath(ps);
    bool holding = (ps->weapFlags & PWF_HOLDING_BREATH) != 0;
    ps->holdBreathTimer += holding ? pml->msec : -pml->msec;
    if (ps->holdBreathTimer < 0)
        ps->holdBreathTimer = 0;
    // Running out of breath jumps the timer past the hold time, so recovery lasts the full hold
    // and gasp times together.
    if (holding && ps->holdBreathTimer > holdTime)
    {
        ps->holdBreathTimer = holdTime + gaspTime;
        PM_EndHoldBreath(ps);
        holding = false;
    }
    float target;
    float rate;
    if (holding)
    {
        target = 0.0f;
        rate = player_breath_hold_lerp->current.value;
    }
    else
    {
        // The gasp fades in proportion to the timer. With a gasp scale of 4 and a total of 6000,
        // the target is 4 at 6000, 2.5 at 3000 and 1 at 0.
        target = 1.0f + (player_breath_gasp_scale->current.value - 1.0f) * (float)ps->holdBreathTimer /
                            (float)(holdTime + gaspTime);
        rate = player_breath_gasp_lerp->current.value;
    }
    // Away from full aim the effect shrinks toward the neutral 1; at the hip it vanishes.
    target = 1.0f + (target - 1.0f) * ps->fWeaponPosFrac;
    ps->holdBreathScale = DiffTrack(target, ps->holdBreathScale, rate, pml->frametime);
}
