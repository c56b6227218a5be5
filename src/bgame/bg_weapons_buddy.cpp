// The co-operative buddy's weapon: a small loop of shots and reloads on the buddy's weapon set, run from
// the host's machine while the buddy is active.
#include "bgame/bg_weapons_local.h"

#include "bgame/bg_player.h"

namespace
{
const WeaponDef* BuddyDef(const playerState_s* ps)
{
    return BG_WeaponDefOrEmpty(ps->weapon_buddy);
}

// The buddy weapon the previous reload step saw, one per caller (server moves, client prediction).
struct ReloadMemory
{
    // False until the first reload step records a weapon, so a zeroed entry is not taken for
    // weapon 0.
    bool known;
    unsigned int weapon;
};
ReloadMemory s_reloadWeapon[PMOVE_HANDLER_COUNT];

bool ShotLimitReached_Buddy(const playerState_s* ps, const WeaponDef* def)
{
    switch (def->fireType)
    {
    case WEAPON_FIRETYPE_SINGLESHOT:
        return ps->weaponShotCount_buddy >= 1;
    case WEAPON_FIRETYPE_BURSTFIRE2:
        return ps->weaponShotCount_buddy >= 2;
    case WEAPON_FIRETYPE_BURSTFIRE3:
        return ps->weaponShotCount_buddy >= 3;
    case WEAPON_FIRETYPE_BURSTFIRE4:
        return ps->weaponShotCount_buddy >= 4;
    default:
        return false;
    }
}

// Pending means at least one shot is out and the limit is not reached, so the rest of a burst
// fires even with the trigger released. A three-round burst is pending at counts 1 and 2, not at 0
// or 3; a single shot never is.
bool BurstFirePending_Buddy(const playerState_s* ps)
{
    if (!ps->weapon_buddy)
        return false;
    const WeaponDef* def = BuddyDef(ps);
    return def->fireType != WEAPON_FIRETYPE_FULLAUTO && ps->weaponShotCount_buddy &&
           !ShotLimitReached_Buddy(ps, def);
}

int BuddyClip(const playerState_s* ps)
{
    // Clip index 0 is the default weapon's and -1 marks none. Both read as an empty clip, which
    // also keeps -1 from indexing the array.
    int clip = BuddyDef(ps)->iClipIndex;
    return clip > 0 ? ps->ammoclip_buddy[clip] : 0;
}

void PM_Weapon_WeaponTimeAdjust_Buddy(pmove_t* pm, const pml_t* pml)
{
    playerState_s* ps = pm->ps;
    if (!ps->weaponTime_buddy)
        return;
    ps->weaponTime_buddy -= pml->msec;
    if (ps->weaponTime_buddy > 0)
        return;
    const WeaponDef* def = BuddyDef(ps);
    int state = ps->weaponstate_buddy;
    bool burst = def->fireType >= WEAPON_FIRETYPE_BURSTFIRE2 && def->fireType <= WEAPON_FIRETYPE_BURSTFIRE4;
    bool attack = (pm->cmd.buttons & BUTTON_BUDDY_ATTACK) != 0;
    // A finished burst leaves its count at the limit and the timer at 1 instead of 0. The timer
    // blocks firing, and the next move can then see whether the trigger is still held.
    if (state == WEAPON_FIRING && burst && !BurstFirePending_Buddy(ps))
    {
        ps->weaponTime_buddy = 1;
        ps->weaponstate_buddy = WEAPON_READY;
    }
    else if (BG_WeaponStateInRange(state, WEAPON_RELOADING, WEAPON_RELOAD_END))
    {
        ps->weaponTime_buddy = 0;
        ps->weaponShotCount_buddy = 0;
    }
    else if (attack && pm->cmd.weapon_buddy == ps->weapon_buddy && ShotLimitReached_Buddy(ps, def) &&
             !(ps->weapFlags_buddy & PWF_TRIGGER_PULLED_DURING_BURST) &&
             PM_WeaponAmmoAvailable_Buddy(ps) != 0)
    {
        // While the trigger stays held the timer is put back to 1, so one pull gives one shot or
        // one burst. After a three-round burst the count stays 3 until the release takes the last
        // branch below, which clears it.
        ps->weaponTime_buddy = 1;
        if (BG_WeaponStateInRange(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END) ||
            BG_WeaponStateInRange(state, WEAPON_FIRING, WEAPON_RECHAMBERING))
            ps->weaponstate_buddy = WEAPON_READY;
    }
    else
    {
        // A count in the middle of a burst must survive the timer running out, or the burst would
        // start over and never reach its limit.
        if ((!attack || (ps->weapFlags_buddy & PWF_TRIGGER_PULLED_DURING_BURST)) &&
            !BurstFirePending_Buddy(ps))
            ps->weaponShotCount_buddy = 0;
        ps->weaponTime_buddy = 0;
    }
}

bool PM_Weapon_BuddyShouldBeFiring(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (!BG_IsBuddyActive() || !ps->weapon_buddy || ps->weaponTime_buddy > 0)
        return false;
    const WeaponDef* def = BuddyDef(ps);
    bool held = (pm->cmd.buttons & BUTTON_BUDDY_ATTACK) != 0;
    if (def->freezeMovementWhenFiring && ps->groundEntityNum == ENTITYNUM_NONE)
        held = false;
    if (PM_WeaponClipEmpty_Buddy(ps))
        return false;
    if (held || BurstFirePending_Buddy(ps))
        return true;
    // This test also has a side effect: with nothing to fire the state settles to ready, except
    // during a reload, which would otherwise be cut off.
    if (!BG_WeaponStateInRange(ps->weaponstate_buddy, WEAPON_RELOADING, WEAPON_RELOAD_END))
        ps->weaponstate_buddy = WEAPON_READY;
    return false;
}

void SimpleCheckForChangeWeapon_Buddy(pmove_t* pm)
{
    // The game code outside the move changes the buddy's weapon.
}

bool ReloadAllowed_Buddy(pmove_t* pm)
{
    return true;
}

void SimpleCheckForReload_Buddy(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (!ps->weapon_buddy ||
        BG_WeaponStateInRange(ps->weaponstate_buddy, WEAPON_RELOADING, WEAPON_RELOAD_END))
        return;
    const WeaponDef* def = BuddyDef(ps);
    int clip = BuddyClip(ps);
    // No reload when a part-full clip may not be topped up, the reserve is zero or the clip is
    // full. With a clip size of 30 and ammo in reserve, a clip of 30 stops here and one of 12 goes
    // on unless bNoPartialReload is set.
    if ((def->bNoPartialReload && clip) || !ps->ammo_buddy[def->iAmmoIndex] || clip >= def->iClipSize)
        return;
    if (!ReloadAllowed_Buddy(pm))
        return;
    // A clip that still holds rounds needs the reload flag; an empty one reloads by itself.
    if ((ps->weapFlags_buddy & PWF_RELOAD) || !clip)
    {
        ps->weaponstate_buddy = WEAPON_RELOAD_START;
        PM_AddEvent(ps, EV_RELOAD_START_BUDDY);
    }
}

void SimpleReloadStart_Buddy(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (ps->weaponstate_buddy != WEAPON_RELOAD_START)
        return;
    // The timer set here runs down in later moves, and SimpleReload_Buddy fills the clip only once
    // it is at zero.
    ps->weaponstate_buddy = WEAPON_RELOADING;
    ps->weaponTime_buddy = BuddyDef(ps)->iReloadTime;
}

void SimpleReload_Buddy(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (ps->weaponstate_buddy != WEAPON_RELOADING)
        return;
    ReloadMemory& memory = s_reloadWeapon[pm->handler < PMOVE_HANDLER_COUNT ? pm->handler : 0];
    if (!memory.known)
    {
        memory.known = true;
        memory.weapon = ps->weapon_buddy;
    }
    if (ps->weapon_buddy != memory.weapon)
    {
        PM_AddEvent(ps, EV_RELOAD_END_BUDDY);
        ps->weaponstate_buddy = WEAPON_READY;
    }
    memory.weapon = ps->weapon_buddy;
    if (ps->weaponTime_buddy > 0)
        return;
    const WeaponDef* def = BuddyDef(ps);
    int clip = def->iClipIndex;
    if (clip > 0)
    {
        // With a clip size of 30, 12 rounds loaded and 10 in reserve, 18 are missing but only 10
        // move, leaving 22 and 0. An overfull clip gives a negative count and moves nothing.
        int add = def->iClipSize - ps->ammoclip_buddy[clip];
        int reserve = ps->ammo_buddy[def->iAmmoIndex];
        if (add > reserve)
            add = reserve;
        if (add > 0)
        {
            ps->ammo_buddy[def->iAmmoIndex] -= add;
            ps->ammoclip_buddy[clip] += add;
        }
    }
    PM_AddEvent(ps, EV_RELOAD_END_BUDDY);
    ps->weaponstate_buddy = WEAPON_READY;
}

void PM_Weapon_StartFiring_Buddy(playerState_s* ps)
{
    const WeaponDef* def = BuddyDef(ps);
    ps->weaponDelay_buddy = def->iFireDelay;
    ps->weaponTime_buddy = def->iFireTime;
    if (def->adsFireOnly)
        return;
    ps->weaponstate_buddy = WEAPON_FIRING;
    PM_SetProneMovementOverride(ps);
    if (def->fireType != WEAPON_FIRETYPE_FULLAUTO)
    {
        // Cleared on the first shot only, so a flag set later in the burst is still there when the
        // timer code tests it.
        if (!ps->weaponShotCount_buddy)
            ps->weapFlags_buddy &= ~PWF_TRIGGER_PULLED_DURING_BURST;
        if (ps->weaponShotCount_buddy < 4)
            ++ps->weaponShotCount_buddy;
    }
}

void PM_Weapon_FireWeapon_Buddy(playerState_s* ps)
{
    if (!BG_IsBuddyActive() || ps->waterlevel == 3)
        return;
    if (BG_IsOverheatingWeapon(ps->weapon) && !PM_Weapon_CheckOverheating(ps))
        return;
    const WeaponDef* def = BuddyDef(ps);
    if (!def->unlimitedAmmo && PM_WeaponAmmoAvailable_Buddy(ps) < 1)
        return;
    if ((ps->eFlags & EF_TURRET_ACTIVE) || BG_UsingSniperScope(ps))
        return;
    PM_Weapon_StartFiring_Buddy(ps);
    if (PM_WeaponAmmoAvailable_Buddy(ps) != -1)
        PM_WeaponUseAmmo_Buddy(ps, ps->weapon_buddy, 1);
    // Asked after the round is taken, so the shot that empties the clip is the one that sends the
    // last-shot event.
    PM_AddEvent(ps, PM_WeaponClipEmpty_Buddy(ps) ? EV_FIRE_WEAPON_LASTSHOT_BUDDY : EV_FIRE_WEAPON_BUDDY);
    ps->aimSpreadScale_buddy += 255.0f * def->fHipSpreadFireAdd;
    if (ps->aimSpreadScale_buddy > 255.0f)
        ps->aimSpreadScale_buddy = 255.0f;
}
} // namespace

void PM_Weapon_Idle_Buddy(playerState_s* ps)
{
    ps->weapFlags_buddy &= ~PWF_USING_OFFHAND;
    ps->weaponTime_buddy = 0;
    ps->weaponDelay_buddy = 0;
    ps->weaponstate_buddy = WEAPON_READY;
}

void PM_Weapon_ForgetReloadWeapon_Buddy()
{
    for (ReloadMemory& memory : s_reloadWeapon)
        memory = ReloadMemory{};
}

void PM_Weapon_Buddy(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    // On a turret, in a vehicle or through a sniper scope the whole step is skipped, timer
    // included, so a reload under way waits with its time unchanged.
    if ((ps->eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)) || BG_UsingSniperScope(ps))
        return;
    PM_Weapon_WeaponTimeAdjust_Buddy(pm, pml);
    // Decided before the reload check, but a reload that starts below returns from the switch and
    // drops the shot.
    bool firing = PM_Weapon_BuddyShouldBeFiring(pm);
    SimpleCheckForChangeWeapon_Buddy(pm);
    SimpleCheckForReload_Buddy(pm);
    switch (ps->weaponstate_buddy)
    {
    case WEAPON_RELOAD_START:
        SimpleReloadStart_Buddy(pm);
        return;
    case WEAPON_RELOADING:
        SimpleReload_Buddy(pm);
        return;
    case WEAPON_BREAKING_DOWN:
    case WEAPON_DROPPING:
    case WEAPON_RAISING:
        return;
    case WEAPON_FIRING:
        break;
    default:
        ps->weaponstate_buddy = WEAPON_READY;
        break;
    }
    if (ps->weapon_buddy && !(ps->weapFlags_buddy & PWF_FRIENDLY_FIRE) && firing)
        PM_Weapon_FireWeapon_Buddy(ps);
}
