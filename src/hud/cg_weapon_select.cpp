// Weapon selection, cycling and alternate modes. Weapon indexes run 1 .. BG_GetNumWeapons() - 1; 0 is no
// weapon. The choice reaches the server through the next user command.
#include "hud/cg_weapon_select.h"

#include "bgame/bg_player.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_servercmds.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "platform/wii_aim.h"

namespace
{
constexpr int kEFlagInVehicle = 0x4000;
constexpr int kOtherFlagCanCycle = 0x4;
constexpr int kExtraButtonVehicleWeapon = 0x10000000;

// The index after idx in the walk over 1 .. highest, forward or back, wrapping inside the range.
unsigned int WalkStep(unsigned int idx, bool forward, unsigned int highest)
{
    // Backward adds the largest unsigned value, which wraps to minus one; highest is added before
    // the modulo so the sum never drops below 0. With highest 5, forward from 5 is (5 + 1 + 5 - 1)
    // % 5 + 1 = 1, and backward from 1 is (1 - 1 + 5 - 1) % 5 + 1 = 5. highest must not be 0.
    const unsigned int step = forward ? 1u : static_cast<unsigned int>(-1);
    return (idx + step + highest - 1u) % highest + 1u;
}

// Walks from start (1 when 0) until the walk comes back to it; returns the first index accepted. The walk
// takes at most `highest` steps, so a start outside the range ends too.
template <typename Accept> unsigned int Walk(unsigned int start, bool forward, Accept accept)
{
    // Fewer than two entries leave only the empty slot 0, and returning here also keeps WalkStep
    // from dividing by 0. With six entries, a forward walk from 4 offers 5, 1, 2, 3 and stops at
    // 4: the start itself is not offered, so 0 means that no other weapon was accepted.
    const unsigned int numWeapons = BG_GetNumWeapons();
    if (numWeapons < 2)
        return 0;
    const unsigned int highest = numWeapons - 1u;
    if (!start)
        start = 1;
    unsigned int idx = start;
    for (unsigned int n = 0; n < highest; ++n)
    {
        idx = WalkStep(idx, forward, highest);
        if (idx == start)
            break;
        if (accept(idx))
            return idx;
    }
    return 0;
}

bool IsInventoryType(const WeaponDef* def, weapInventoryType_t type)
{
    return def && def->inventoryType == type;
}

bool CycleCommandAllowed(cg_s* cg)
{
    return cg->nextSnap && WeaponCycleAllowed(cg);
}

void CycleHostWeapon(bool forward)
{
    cg_s* cg = &cgArray[0];
    if (!cg->nextSnap)
        return;
    // This comes before WeaponCycleAllowed, so in a vehicle neither the cycle delay nor the
    // player's weapon state holds the button back, and the local selection stays as it is.
    if (cg->snap && (cg->snap->ps.eFlags & kEFlagInVehicle))
    {
        // The vehicle picks its weapon on the server.
        cg->extraButtons |= kExtraButtonVehicleWeapon;
        return;
    }
    if (!WeaponCycleAllowed(cg))
        return;
    // The stamp must follow the check above, which measures the delay from this very field. It is
    // set even if no other weapon is found, so a fruitless press also starts the delay.
    cg->weaponSelectTime = cg->time;
    // CG_SelectWeaponIndex notifies the menu only when the selection changes; this call makes a
    // forward press notify it in any case.
    if (forward)
        CG_MenuShowNotify(0, 1);
    CycleWeapPrimary(0, forward ? 1 : 0, 0);
}

void CycleBuddyWeapon(bool forward)
{
    // The buddy has no cg_s of its own here: the selection lives in the _buddy fields of client 0.
    cg_s* cg = &cgArray[0];
    if (!CycleCommandAllowed(cg))
        return;
    cg->weaponSelectTime_buddy = cg->time;
    CycleWeapPrimary_Buddy(0, forward ? 1 : 0, 0);
}

// The gate inside the cycling methods is looser than WeaponCycleAllowed: it has no delay and no
// weapon state test. That lets CG_OutOfAmmoChange switch right after a selection, while the
// player's commands pass the stricter check first.
bool CycleStartAllowed(const cg_s* cg)
{
    return cg->nextSnap && (cg->nextSnap->ps.otherFlags & kOtherFlagCanCycle) &&
           cg->predictedPlayerState.pm_type < 8;
}
} // namespace

// Decides whether a player's press may cycle at all. It only reads state; the caller stamps the
// selection time after a yes.
bool WeaponCycleAllowed(cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    if (ps->pm_flags & 0xC00)
        return false;
    if (ps->weaponstate == WEAPON_DEPLOYING)
        return false;
    if (ps->pm_type == 6 || ps->pm_type == 7)
        return false;
    if ((ps->weapFlags & 0x80) || (ps->weapFlags & 0x200))
        return false;
    // With a delay of 100 and a selection at time 1000, a press at 1099 is refused and one at 1100
    // passes. CG_SelectWeaponIndex restarts the count too, even when it is given the weapon
    // already selected.
    if (cgameGlob->time - cgameGlob->weaponSelectTime < cg_weaponCycleDelay->current.integer)
        return false;
    if (ps->waterlevel >= 3)
        return false;
    return cgameGlob->nextSnap && (cgameGlob->nextSnap->ps.otherFlags & kOtherFlagCanCycle);
}

// A pure query: it walks the indexes and leaves the selection alone. CG_AltWeaponToggleIndex uses
// it to find a weapon whose alternate mode can be reached.
unsigned int NextWeapInCycle(int localClientNum, const playerState_s* ps, weapInventoryType_t type,
                             unsigned int startWeaponIndex, bool cycleForward, bool skipEmpties,
                             bool skipHaveNoAlts)
{
    return Walk(startWeaponIndex, cycleForward,
                [&](unsigned int idx)
                {
                    const WeaponDef* def = BG_GetWeaponDef(idx);
                    // IsInventoryType also rejects a null definition, so it has to run before the
                    // last test reads def.
                    if (!IsInventoryType(def, type) || !BG_PlayerHasWeapon(ps, idx))
                        return false;
                    if (skipEmpties && !BG_WeaponAmmo(ps, idx))
                        return false;
                    return !skipHaveNoAlts || def->altWeaponIndex != 0;
                });
}

// Tries three ways in order: an alternate mode goes back to its base weapon, another non-primary
// weapon goes to the last primary, and only then does the walk run. The first two ignore both the
// direction and bIgnoreEmpty. True means a selection was requested; false can still come with a
// cleared selection.
bool CycleWeapPrimary(int localClientNum, int cycleForward, int bIgnoreEmpty)
{
    cg_s* cg = &cgArray[localClientNum];
    if (!CycleStartAllowed(cg))
        return false;
    const playerState_s* ps = &cg->predictedPlayerState;
    const unsigned int current = cg->weaponSelect;
    // While the nunchuk aims through a sniper scope, cycling is refused as soon as the weapon has
    // begun to rise to the eye, not just at full zoom.
    if (Wii_NunchukAimingActive(localClientNum) && wii_nunchuk_aiming_scope_enabled &&
        wii_nunchuk_aiming_scope_enabled->current.enabled && BG_UsingSniperScope(ps) &&
        ps->fWeaponPosFrac > 0.0f)
        return false;
    if (BG_GetNumWeapons() < 2)
        return false;
    const WeaponDef* currentDef = BG_GetWeaponDef(current);
    // For an alternate mode, altWeaponIndex is the link back to the weapon it belongs to.
    if (IsInventoryType(currentDef, WEAPINVENTORY_ALTMODE))
    {
        if (!VerifyPlayerAltModeWeapon(localClientNum, currentDef))
            return false;
        CG_SelectWeaponIndex(localClientNum, currentDef->altWeaponIndex);
        return true;
    }
    // Returning to the remembered primary, not to the next index, brings back what the player
    // carried before. If that weapon is gone, the walk below picks one.
    if (currentDef && currentDef->inventoryType != WEAPINVENTORY_PRIMARY &&
        BG_PlayerHasWeapon(ps, cg->weaponLatestPrimaryIdx))
    {
        CG_SelectWeaponIndex(localClientNum, cg->weaponLatestPrimaryIdx);
        return true;
    }
    const unsigned int next = Walk(current, cycleForward != 0,
                                   [&](unsigned int idx)
                                   {
                                       const WeaponDef* def = BG_GetWeaponDef(idx);
                                       if (!def || !BG_PlayerHasWeapon(ps, idx))
                                           return false;
                                       // Unlimited ammo counts as loaded, so such a weapon is not
                                       // passed over when its count is 0.
                                       if (bIgnoreEmpty && !BG_WeaponAmmo(ps, idx) && !def->unlimitedAmmo)
                                           return false;
                                       return def->inventoryType == WEAPINVENTORY_PRIMARY;
                                   });
    if (next)
    {
        CG_SelectWeaponIndex(localClientNum, next);
        return true;
    }
    // No other primary was found. The current weapon stays if it is still owned; otherwise the
    // selection drops to 0 so that it does not name a weapon the player lacks.
    if (!BG_PlayerHasWeapon(ps, cg->weaponSelect))
        CG_SelectWeaponIndex(localClientNum, 0);
    return false;
}

// Simpler than the host's version: it goes straight to the walk from weaponSelect_buddy, without
// the return from alternate modes or to the last primary.
bool CycleWeapPrimary_Buddy(int localClientNum, int cycleForward, int bIgnoreEmpty)
{
    cg_s* cg = &cgArray[localClientNum];
    if (!CycleStartAllowed(cg))
        return false;
    if (BG_GetNumWeapons() < 2)
        return false;
    const playerState_s* ps = &cg->predictedPlayerState;
    const unsigned int next = Walk(cg->weaponSelect_buddy, cycleForward != 0,
                                   [&](unsigned int idx)
                                   {
                                       const WeaponDef* def = BG_GetWeaponDef(idx);
                                       if (!def || !BG_PlayerHasWeapon_Buddy(ps, idx))
                                           return false;
                                       if (bIgnoreEmpty && !BG_WeaponAmmo_Buddy(ps, idx))
                                           return false;
                                       return def->inventoryType == WEAPINVENTORY_PRIMARY;
                                   });
    if (next)
    {
        CG_SelectWeaponIndex_Buddy(localClientNum, next);
        return true;
    }
    if (!BG_PlayerHasWeapon_Buddy(ps, cg->weaponSelect_buddy))
        CG_SelectWeaponIndex_Buddy(localClientNum, 0);
    return false;
}

// More than a check: when the base weapon is not owned, it also clears the selection to 0. Callers
// must stop on false and not select anything further.
bool VerifyPlayerAltModeWeapon(int localClientNum, const WeaponDef* weapDef)
{
    const cg_s* cg = &cgArray[localClientNum];
    if (BG_PlayerHasWeapon(&cg->predictedPlayerState, weapDef->altWeaponIndex))
        return true;
    Com_Printf(CON_CHANNEL_CLIENT,
               "Player is holding alt-mode weapon \"%s\", but does not posses it's original, \"%s\".\n",
               weapDef->szInternalName ? weapDef->szInternalName : "",
               weapDef->szAltWeaponName ? weapDef->szAltWeaponName : "");
    CG_SelectWeaponIndex(localClientNum, 0);
    return false;
}

void CG_OutOfAmmoChange(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    const playerState_s* ps = &cg->predictedPlayerState;
    if (!cg->nextSnap || ps->pm_type >= 8)
        return;
    // Empty hands are not a matter of ammo, so the last primary comes back if it is still owned,
    // whatever ammo it has.
    if (!ps->weapon && BG_PlayerHasWeapon(ps, cg->weaponLatestPrimaryIdx))
    {
        CG_SelectWeaponIndex(localClientNum, cg->weaponLatestPrimaryIdx);
        return;
    }
    // From here on the weapon judged is the one in the predicted state, which can differ from
    // weaponSelect while a switch is under way. A definition with cancelAutoHolsterWhenEmpty stays
    // in hand when empty.
    const WeaponDef* def = BG_GetWeaponDef(ps->weapon);
    if (!def || def->cancelAutoHolsterWhenEmpty)
        return;
    const bool altMode = def->inventoryType == WEAPINVENTORY_ALTMODE;
    // An empty alternate mode first falls back to its own base weapon, provided that has ammo,
    // before other primaries are considered.
    if (altMode)
    {
        if (!VerifyPlayerAltModeWeapon(localClientNum, def))
            return;
        if (BG_GetWeaponDef(def->altWeaponIndex) && BG_WeaponAmmo(ps, def->altWeaponIndex))
        {
            CG_SelectWeaponIndex(localClientNum, def->altWeaponIndex);
            return;
        }
    }
    // Cycles forward over weapons with ammo. If that yields nothing, an alternate mode still gives
    // way to its base weapon, even an empty one.
    if (!CycleWeapPrimary(localClientNum, 1, 1) && altMode)
        CG_SelectWeaponIndex(localClientNum, def->altWeaponIndex);
}

// Returns the weapon to switch to, not the one that owns the mode. If the current weapon has no
// link, the next primary with one is looked up, loaded ones first and then empty ones, and the
// index of its alternate mode is returned. 0 means there is nothing to toggle.
unsigned int CG_AltWeaponToggleIndex(int localClientNum, const cg_s* cgameGlob)
{
    const WeaponDef* current = BG_GetWeaponDef(cgameGlob->weaponSelect);
    if (current && current->altWeaponIndex)
        return current->altWeaponIndex;
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    unsigned int next =
        NextWeapInCycle(localClientNum, ps, WEAPINVENTORY_PRIMARY, cgameGlob->weaponSelect, true, true, true);
    if (!next)
        next = NextWeapInCycle(localClientNum, ps, WEAPINVENTORY_PRIMARY, cgameGlob->weaponSelect, true,
                               false, true);
    if (!next)
        return 0;
    // The definition cannot be null and the link cannot be 0, because NextWeapInCycle accepted
    // this index only after testing both.
    return BG_GetWeaponDef(next)->altWeaponIndex;
}

bool ToggleWeaponAltMode(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    const playerState_s* ps = &cg->predictedPlayerState;
    // A toggle during a running switch is ignored, not queued.
    if (ps->weaponstate == WEAPON_RAISING_ALTSWITCH || ps->weaponstate == WEAPON_DROPPING ||
        ps->weaponstate == WEAPON_DROPPING_QUICK)
        return false;
    const unsigned int target = CG_AltWeaponToggleIndex(localClientNum, cg);
    if (!target)
        return false;
    const WeaponDef* targetDef = BG_GetWeaponDef(target);
    if (!targetDef)
        return false;
    // Only an empty alternate mode can be refused; toggling back to an empty primary goes through,
    // so the player is not stuck in the mode.
    if (!BG_WeaponAmmo(ps, target) && !targetDef->unlimitedAmmo &&
        targetDef->inventoryType == WEAPINVENTORY_ALTMODE)
    {
        const WeaponDef* currentDef = BG_GetWeaponDef(cg->weaponSelect);
        const WeaponDef* baseDef = BG_GetWeaponDef(targetDef->altWeaponIndex);
        // Any one link is enough. If rifle 3 and mode 7 point to each other, target 7 is the
        // alternate of the current weapon when 3 is selected, and the alternate of its own
        // alternate when some other weapon is.
        const bool isAltOfCurrent = currentDef && currentDef->altWeaponIndex == target;
        const bool isAltOfItself = targetDef->altWeaponIndex == target;
        const bool isAltOfItsAlt = baseDef && baseDef->altWeaponIndex == target;
        if (isAltOfCurrent || isAltOfItself || isAltOfItsAlt)
        {
            // The time is stamped only when the hint type changes, so repeated presses do not
            // restart a hint that is already set.
            if (cg->invalidCmdHintType != INVALID_CMD_NO_AMMO_BULLETS)
            {
                cg->invalidCmdHintType = INVALID_CMD_NO_AMMO_BULLETS;
                cg->invalidCmdHintTime = cg->time;
            }
            return false;
        }
    }
    CG_SelectWeaponIndex(localClientNum, target);
    return true;
}

// The single place where the host's selection changes. Index 0 clears it; unknown indexes and
// offhand weapons are refused without a word to the caller, leaving weaponSelect as it was.
void CG_SelectWeaponIndex(int localClientNum, unsigned int weaponIndex)
{
    cg_s* cg = &cgArray[localClientNum];
    // Stamped before any early return, so even a refused or repeated selection restarts the cycle
    // delay.
    cg->weaponSelectTime = cg->time;
    if (weaponIndex == cg->weaponSelect)
        return;
    const WeaponDef* def = BG_GetWeaponDef(weaponIndex);
    if (weaponIndex && !def)
        return; // an index the weapon table does not hold
    if (def && def->offhandClass != OFFHAND_CLASS_NONE)
        return;
    const WeaponDef* currentDef = BG_GetWeaponDef(cg->weaponSelect);
    // Must be worked out before weaponSelect is overwritten, as it compares the old weapon's link
    // with the new index.
    const bool altSwitch = weaponIndex && currentDef && currentDef->altWeaponIndex == weaponIndex;
    // Clearing the selection, or choosing a weapon with no primary behind it, gives 0 here and
    // leaves the remembered primary untouched. That memory is what CycleWeapPrimary and
    // CG_OutOfAmmoChange return to.
    if (const unsigned int primary = ValidLatestPrimaryWeapIdx(weaponIndex))
        cg->weaponLatestPrimaryIdx = primary;
    cg->weaponSelect = weaponIndex;
    CG_MenuShowNotify(localClientNum, 1);
    // Going from a weapon to its linked mode keeps the aim; every other change, clearing included,
    // lowers the sights.
    if (!altSwitch)
        CL_SetADS(localClientNum, false);
}

// Follows the same refusals as the host's version but writes only the _buddy fields; it neither
// notifies the menu nor touches aiming.
void CG_SelectWeaponIndex_Buddy(int localClientNum, unsigned int weaponIndex)
{
    cg_s* cg = &cgArray[localClientNum];
    cg->weaponSelectTime_buddy = cg->time;
    if (weaponIndex == cg->weaponSelect_buddy)
        return;
    const WeaponDef* def = BG_GetWeaponDef(weaponIndex);
    if (weaponIndex && !def)
        return;
    if (def && def->offhandClass != OFFHAND_CLASS_NONE)
        return;
    if (const unsigned int primary = ValidLatestPrimaryWeapIdx(weaponIndex))
        cg->weaponLatestPrimaryIdx_buddy = primary;
    cg->weaponSelect_buddy = weaponIndex;
}

// Maps a weapon to the primary worth remembering. A primary gives itself; a weapon linked to a
// primary gives that primary, so mode 7 of rifle 3 yields 3. Anything else, including 0 and
// unknown indexes, yields 0, which callers read as keeping the old value.
unsigned int ValidLatestPrimaryWeapIdx(unsigned int weaponIndex)
{
    if (!weaponIndex)
        return 0;
    const WeaponDef* def = BG_GetWeaponDef(weaponIndex);
    if (!def)
        return 0;
    if (def->inventoryType == WEAPINVENTORY_PRIMARY)
        return weaponIndex;
    const WeaponDef* alt = BG_GetWeaponDef(def->altWeaponIndex);
    if (def->altWeaponIndex && alt && alt->inventoryType == WEAPINVENTORY_PRIMARY)
        return def->altWeaponIndex;
    return 0;
}

void CG_NextWeapon_f()
{
    CycleHostWeapon(true);
}

void CG_PrevWeapon_f()
{
    CycleHostWeapon(false);
}

// Unlike the host's commands, the buddy's have no vehicle branch and send no menu notify.
void CG_NextWeapon_Buddy_f()
{
    CycleBuddyWeapon(true);
}

void CG_PrevWeapon_Buddy_f()
{
    CycleBuddyWeapon(false);
}
