// Ammunition, clips and inventory. The host and the buddy keep their weapon sets in the one player state
// with arrays of different widths; each rule is written once over a view of either set.
#include "bgame/bg_weapons.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_vec.h"
#include "core/dvar.h"
#include "core/q_shared.h"

#include <cmath>

namespace
{
// The pointers lead into the player state itself, so a copy of the view still writes to the
// player's real ammunition. T is int16_t for the host and int for the buddy, const when the player
// state is.
template <typename T> struct WeaponSet
{
    const unsigned int* weapons;
    T* ammo;
    T* ammoclip;
    bool buddy;
};

WeaponSet<int16_t> HostSet(playerState_s* ps)
{
    return {ps->weapons, ps->ammo, ps->ammoclip, false};
}
WeaponSet<const int16_t> HostSet(const playerState_s* ps)
{
    return {ps->weapons, ps->ammo, ps->ammoclip, false};
}
WeaponSet<int> BuddySet(playerState_s* ps)
{
    return {ps->weapons_buddy, ps->ammo_buddy, ps->ammoclip_buddy, true};
}
WeaponSet<const int> BuddySet(const playerState_s* ps)
{
    return {ps->weapons_buddy, ps->ammo_buddy, ps->ammoclip_buddy, true};
}

// Weapon bits are packed 32 to a word: weapon 37 is bit 5 of word 1. Numbers past the limit read
// as not held, which keeps the lookup inside the array.
bool HasBit(const unsigned int* bits, unsigned int weapon)
{
    return weapon < MAX_PLAYER_WEAPONS && (bits[weapon >> 5] & (1u << (weapon & 31)));
}

// Has no range check of its own; callers test HasBit on the same number first.
void ClearBit(unsigned int* bits, unsigned int weapon)
{
    bits[weapon >> 5] &= ~(1u << (weapon & 31));
}

// A slot the registry has not filled (no map loaded yet) reads as a weapon with nothing: no clip, no cap.
const WeaponDef s_noWeapon = {};

const WeaponDef* Def(unsigned int weapon)
{
    return BG_WeaponDefOrEmpty(weapon);
}

// Only the host's clip is scaled by the multiplier dvar, so the two sets can differ for the same
// weapon.
template <typename S> int ClipSize(const S& set, unsigned int weapon)
{
    return set.buddy ? BG_GetClipSize_Buddy(weapon) : BG_GetClipSize(weapon);
}

// A weapon without a clip slot counts its clip as 0 and is never written.
template <typename S> int ClipOf(const S& set, const WeaponDef* def)
{
    return def->iClipIndex > 0 ? set.ammoclip[def->iClipIndex] : 0;
}

// The cap comes from the first rule that fits: the weapon's shared cap, its clip size if it is
// clip-only, or the sum of iMaxAmmo over held weapons of the same ammo type. Two such weapons with
// 120 and 90 allow 210; skipping the second leaves 120.
template <typename S> int AmmoPlayerMax(const S& set, unsigned int weapon, unsigned int skip)
{
    const WeaponDef* def = Def(weapon);
    if (def->iSharedAmmoCapIndex >= 0)
        return BG_GetSharedAmmoCapSize(def->iSharedAmmoCapIndex);
    if (def->bClipOnly)
        return ClipSize(set, weapon);
    int total = 0;
    for (unsigned int v = 0; v <= bg_lastParsedWeaponIndex; ++v)
    {
        if (v == skip || !HasBit(set.weapons, v))
            continue;
        const WeaponDef* other = Def(v);
        if (other->iAmmoIndex != def->iAmmoIndex)
            continue;
        // One held weapon under a shared cap decides for the whole ammo type, and the sum gathered
        // so far is dropped.
        if (other->iSharedAmmoCapIndex >= 0)
            return BG_GetSharedAmmoCapSize(other->iSharedAmmoCapIndex);
        total += other->iMaxAmmo;
    }
    // Zero when no held weapon, apart from the skipped one, uses this ammo type.
    return total;
}

// The rounds of every held weapon under w's shared cap, each ammo type and clip counted once.
template <typename S> int SharedCapHeld(const S& set, const WeaponDef* def)
{
    // Several weapons can draw on one pool. Without these marks two rifles sharing 60 rounds would
    // count as 120 against the cap.
    bool ammoCounted[MAX_BUDDY_AMMO] = {};
    bool clipCounted[MAX_BUDDY_AMMO] = {};
    int held = 0;
    for (unsigned int v = 1; v <= bg_lastParsedWeaponIndex; ++v)
    {
        if (!HasBit(set.weapons, v))
            continue;
        const WeaponDef* other = Def(v);
        if (other->iSharedAmmoCapIndex != def->iSharedAmmoCapIndex)
            continue;
        // Clip-only weapons keep their rounds in the clip, so that is what counts. For the others
        // only the reserve counts, not the rounds loaded.
        if (other->bClipOnly)
        {
            if (other->iClipIndex > 0 && !clipCounted[other->iClipIndex])
            {
                clipCounted[other->iClipIndex] = true;
                held += set.ammoclip[other->iClipIndex];
            }
        }
        else if (!ammoCounted[other->iAmmoIndex])
        {
            ammoCounted[other->iAmmoIndex] = true;
            held += set.ammo[other->iAmmoIndex];
        }
    }
    return held;
}

// Room left under whichever cap applies: a clip-only weapon with a clip size of 5 and 3 rounds in
// it gives 2. The result is not clamped and drops below zero when more is held than the cap
// allows.
template <typename S> int MaxPickupableAmmo(const S& set, unsigned int weapon)
{
    const WeaponDef* def = Def(weapon);
    if (def->iSharedAmmoCapIndex < 0)
    {
        if (def->bClipOnly)
            return ClipSize(set, weapon) - ClipOf(set, def);
        // Skip number 0 leaves out no numbered weapon from 1 up, so each held one adds to the
        // maximum.
        return AmmoPlayerMax(set, weapon, 0) - set.ammo[def->iAmmoIndex];
    }
    return BG_GetSharedAmmoCapSize(def->iSharedAmmoCapIndex) - SharedCapHeld(set, def);
}

// Counts what MaxPickupableAmmo subtracts from the cap, so the two must keep the same choice
// between clip, reserve and shared total.
template <typename S> int TotalAmmoReserve(const S& set, unsigned int weapon)
{
    const WeaponDef* def = Def(weapon);
    if (def->iSharedAmmoCapIndex < 0)
        return def->bClipOnly ? ClipOf(set, def) : set.ammo[def->iAmmoIndex];
    return SharedCapHeld(set, def);
}

// What stays in the reserve if the weapon goes: the present reserve, cut to what the remaining
// weapons may carry. With 150 rounds and 120 still allowed, 120 stay; with no other user of the
// ammo type, none do.
template <typename S> int AmmoAfterRemoved(const S& set, unsigned int weapon)
{
    int max = AmmoPlayerMax(set, weapon, weapon);
    if (!max)
        return 0;
    int reserve = set.ammo[Def(weapon)->iAmmoIndex];
    return reserve < max ? reserve : max;
}

// Reserve and loaded rounds together; a weapon without a clip adds only its reserve.
template <typename S> int WeaponAmmo(const S& set, unsigned int weapon)
{
    const WeaponDef* def = Def(weapon);
    return set.ammo[def->iAmmoIndex] + ClipOf(set, def);
}

template <typename S> int CountPrimaries(const S& set)
{
    int count = 0;
    for (unsigned int v = 1; v < BG_GetNumWeapons(); ++v)
    {
        if (HasBit(set.weapons, v) && Def(v)->inventoryType == WEAPINVENTORY_PRIMARY)
            ++count;
    }
    return count;
}

// Compatible means the same ammo index. The weapon asked about matches itself if the player holds
// it.
template <typename S> bool HasCompatible(const S& set, unsigned int weapon)
{
    int ammoIndex = Def(weapon)->iAmmoIndex;
    for (unsigned int v = 1; v < BG_GetNumWeapons(); ++v)
    {
        if (HasBit(set.weapons, v) && Def(v)->iAmmoIndex == ammoIndex)
            return true;
    }
    return false;
}

// Returns 1 if the weapon was held and is now gone, 0 if there was nothing to take. The set and
// bits must describe the same player, since ammunition is written through one and ownership
// through the other.
template <typename S>
int TakeWeapon(S set, unsigned int* bits, unsigned int* current, unsigned int weapon, int takeAwayAmmo)
{
    if (!HasBit(bits, weapon))
        return 0;
    // Cleared before the alternates are walked, so a chain that leads back to this weapon ends
    // there.
    ClearBit(bits, weapon);
    const WeaponDef* def = Def(weapon);
    if (takeAwayAmmo)
    {
        // The reserve is trimmed rather than wiped, because other held weapons may share it. The
        // clip is emptied outright.
        set.ammo[def->iAmmoIndex] = AmmoAfterRemoved(set, weapon);
        if (def->iClipIndex > 0)
            set.ammoclip[def->iClipIndex] = 0;
    }
    // The alternate chain goes with the weapon; a chain that loops stops at a weapon already taken.
    for (unsigned int alt = def->altWeaponIndex; alt && HasBit(bits, alt); alt = Def(alt)->altWeaponIndex)
    {
        const WeaponDef* altDef = Def(alt);
        if (takeAwayAmmo)
        {
            set.ammo[altDef->iAmmoIndex] = 0;
            if (altDef->iClipIndex > 0)
                set.ammoclip[altDef->iClipIndex] = 0;
        }
        ClearBit(bits, alt);
    }
    // Zero leaves the player with no current weapon; choosing the next one is not done here.
    if (*current == weapon)
        *current = 0;
    return 1;
}

// The -1 separates a weapon without a clip from one whose clip has run dry, which gives 0.
template <typename S> int AmmoAvailable(const S& set, unsigned int weapon)
{
    int clip = BG_ClipForWeapon(weapon);
    return clip > 0 ? set.ammoclip[clip] : -1;
}

// A weapon without a clip yields -1 and so does not read as empty.
template <typename S> bool ClipEmpty(const S& set, unsigned int weapon)
{
    const WeaponDef* def = Def(weapon);
    return !def->unlimitedAmmo && AmmoAvailable(set, weapon) == 0;
}

// Only the clip is charged; the reserve is untouched. The cheat is checked first, and a weapon
// without a clip costs nothing.
template <typename S> void UseAmmo(S set, unsigned int weapon, int count)
{
    if (player_sustainAmmo->current.enabled && WeaponValidForSustainAmmoCheat(weapon))
        return;
    int clip = BG_ClipForWeapon(weapon);
    if (clip <= 0)
        return;
    // Takes at most what is loaded: a count of 5 from a clip of 3 leaves 0, not -2.
    set.ammoclip[clip] -= set.ammoclip[clip] < count ? set.ammoclip[clip] : count;
}

// Weapons the sustain-ammo cheat still charges: content names of this game's data.
const char* const s_sustainGrenades[] = {"frag_grenade_sp", "stielhandgranate"};
// These are matched with wildcards, so a name with any ending after the prefix counts; the list
// below needs the whole name.
const char* const s_chargedProjectilePatterns[] = {"panzerschreck*", "bazooka*", "mortar_round*"};
const char* const s_chargedProjectiles[] = {"m1garand_gl", "kar98k_gl", "type99_gl", "springfield_gl"};
} // namespace

const WeaponDef* BG_WeaponDefOrEmpty(unsigned int weapon)
{
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    return def ? def : &s_noWeapon;
}

// Checks only that the number lies inside the registry, not that the player holds the weapon.
bool BG_ValidateWeaponNumber(unsigned int weapon)
{
    return weapon < BG_GetNumWeapons();
}

// Zero is accepted as no offhand weapon. The class test is a range, so it depends on the order of
// the offhand class constants.
bool BG_ValidateWeaponNumberOffhand(unsigned int weapon)
{
    if (!BG_ValidateWeaponNumber(weapon))
        return false;
    return weapon == 0 || (Def(weapon)->offhandClass >= OFFHAND_CLASS_FRAG_GRENADE &&
                           Def(weapon)->offhandClass <= OFFHAND_CLASS_FLASH_GRENADE);
}

// Stricter than BG_PlayerHasWeapon: the number must be in the registry as well as marked as held.
bool BG_IsWeaponValid(const playerState_s* ps, unsigned int weapon)
{
    return BG_ValidateWeaponNumber(weapon) && HasBit(ps->weapons, weapon);
}

bool BG_PlayerHasWeapon(const playerState_s* ps, unsigned int weapon)
{
    return HasBit(ps->weapons, weapon);
}

bool BG_PlayerHasWeapon_Buddy(const playerState_s* ps, unsigned int weapon)
{
    return HasBit(ps->weapons_buddy, weapon);
}

bool BG_CanPlayerHaveWeapon(unsigned int weapon)
{
    return true;
}

// The buddy is limited to bullet weapons marked for it and without a scope overlay, and some
// classes are refused even then. A null definition is refused too, which lets the overload below
// pass its lookup straight through.
bool BG_CanPlayerHaveWeapon_Buddy(const WeaponDef* def)
{
    if (!def || !def->buddyAllowed || def->overlayMaterial || def->weapType != WEAPTYPE_BULLET)
        return false;
    switch (def->weapClass)
    {
    case WEAPCLASS_NON_PLAYER:
    case WEAPCLASS_GAS:
    case WEAPCLASS_GRENADE:
    case WEAPCLASS_TURRET:
    case WEAPCLASS_ITEM:
        return false;
    default:
        return true;
    }
}

bool BG_CanPlayerHaveWeapon_Buddy(unsigned int weapon)
{
    return BG_CanPlayerHaveWeapon_Buddy(BG_GetWeaponDef(weapon));
}

bool BG_WeaponBlocksProne(unsigned int weapon)
{
    return Def(weapon)->blocksProne != 0;
}

bool BG_IsOverheatingWeapon(unsigned int weapon)
{
    return Def(weapon)->overheatWeapon != 0;
}

bool BG_IsAimDownSightWeapon(unsigned int weapon)
{
    return Def(weapon)->aimDownSight != 0;
}

bool BG_IsBayonetWeapon(unsigned int weapon)
{
    // Only the exact value 1 counts; any other non-zero value does not.
    return Def(weapon)->bHasBayonet == 1;
}

int BG_ClipForWeapon(unsigned int weapon)
{
    return Def(weapon)->iClipIndex;
}

// The index is returned unchecked, so a caller must test its range before using it on the heat
// arrays, as PM_Weapon_CheckOverheating does.
int BG_HeatForWeapon(unsigned int weapon)
{
    return Def(weapon)->iHeatIndex;
}

int BG_AmmoForWeapon(unsigned int weapon)
{
    return Def(weapon)->iAmmoIndex;
}

bool BG_WeaponIsClipOnly(unsigned int weapon)
{
    return Def(weapon)->bClipOnly != 0;
}

// Rounds to the nearest whole round and keeps at least one. With a multiplier of 1.5, a clip of 5
// becomes 7.5 and then 8; with 0.1, a clip of 4 would round to 0 and is raised to 1. Sizes of 1 or
// less are left as they are.
int BG_GetClipSize(unsigned int weapon)
{
    int size = Def(weapon)->iClipSize;
    if (size <= 1)
        return size;
    int scaled = (int)floorf(player_clipSizeMultiplier->current.value * (float)size + 0.5f);
    return scaled < 1 ? 1 : scaled;
}

int BG_GetClipSize_Buddy(unsigned int weapon)
{
    return Def(weapon)->iClipSize;
}

int BG_WeaponAmmo(const playerState_s* ps, unsigned int weapon)
{
    return WeaponAmmo(HostSet(ps), weapon);
}

int BG_WeaponAmmo_Buddy(const playerState_s* ps, unsigned int weapon)
{
    return WeaponAmmo(BuddySet(ps), weapon);
}

int BG_GetAmmoPlayerMax(const playerState_s* ps, unsigned int weapon, unsigned int weaponIndexToSkip)
{
    return AmmoPlayerMax(HostSet(ps), weapon, weaponIndexToSkip);
}

int BG_GetAmmoPlayerMax_Buddy(const playerState_s* ps, unsigned int weapon, unsigned int weaponIndexToSkip)
{
    return AmmoPlayerMax(BuddySet(ps), weapon, weaponIndexToSkip);
}

int BG_GetMaxPickupableAmmo(const playerState_s* ps, unsigned int weapon)
{
    return MaxPickupableAmmo(HostSet(ps), weapon);
}

int BG_GetMaxPickupableAmmo_Buddy(const playerState_s* ps, unsigned int weapon)
{
    return MaxPickupableAmmo(BuddySet(ps), weapon);
}

int BG_GetTotalAmmoReserve(const playerState_s* ps, unsigned int weapon)
{
    return TotalAmmoReserve(HostSet(ps), weapon);
}

int BG_GetTotalAmmoReserve_Buddy(const playerState_s* ps, unsigned int weapon)
{
    return TotalAmmoReserve(BuddySet(ps), weapon);
}

int AmmoAfterWeaponRemoved(const playerState_s* ps, unsigned int weapon)
{
    return AmmoAfterRemoved(HostSet(ps), weapon);
}

int AmmoAfterWeaponRemoved_Buddy(const playerState_s* ps, unsigned int weapon)
{
    return AmmoAfterRemoved(BuddySet(ps), weapon);
}

int PM_WeaponAmmoAvailable(const playerState_s* ps)
{
    return AmmoAvailable(HostSet(ps), ps->weapon);
}

int PM_WeaponAmmoAvailable_Buddy(const playerState_s* ps)
{
    return AmmoAvailable(BuddySet(ps), ps->weapon_buddy);
}

bool PM_WeaponClipEmpty(const playerState_s* ps)
{
    return ClipEmpty(HostSet(ps), ps->weapon);
}

bool PM_WeaponClipEmpty_Buddy(const playerState_s* ps)
{
    return ClipEmpty(BuddySet(ps), ps->weapon_buddy);
}

// True means heat does not stop the weapon from firing; weapons that do not overheat skip the heat
// lookup.
bool PM_WeaponNotOverheating(const playerState_s* ps)
{
    if (!BG_IsOverheatingWeapon(ps->weapon))
        return true;
    return PM_Weapon_CheckOverheating(ps);
}

// Despite the name, true means the weapon is not overheated. A heat index outside the arrays also
// gives true.
bool PM_Weapon_CheckOverheating(const playerState_s* ps)
{
    int heat = BG_HeatForWeapon(ps->weapon);
    if (heat < 0 || heat >= MAX_HEAT_INDEX)
        return true;
    // Either condition blocks: the heat has reached 100 percent, or the overheating flag is set,
    // which holds the weapon back even while the percentage is lower.
    return !(ps->heatpercent[heat] >= 100.0f || ps->overheating[heat]);
}

bool PM_IsWeaponMinFireTimeElapsed(const playerState_s* ps)
{
    return ps->weaponTime > 0;
}

int BG_PlayerWeaponCountPrimaryTypes(const playerState_s* ps)
{
    return CountPrimaries(HostSet(ps));
}

int BG_PlayerWeaponCountPrimaryTypes_Buddy(const playerState_s* ps)
{
    return CountPrimaries(BuddySet(ps));
}

// Two primaries fill the player, and a count above two still reads as full.
bool BG_PlayerWeaponsFull_Primaries(const playerState_s* ps)
{
    return BG_PlayerWeaponCountPrimaryTypes(ps) >= 2;
}

bool BG_PlayerWeaponsFull_Primaries_Buddy(const playerState_s* ps)
{
    return BG_PlayerWeaponCountPrimaryTypes_Buddy(ps) >= 2;
}

bool BG_PlayerHasCompatibleWeapon(const playerState_s* ps, unsigned int weapon)
{
    return HasCompatible(HostSet(ps), weapon);
}

bool BG_PlayerHasCompatibleWeapon_Buddy(const playerState_s* ps, unsigned int weapon)
{
    return HasCompatible(BuddySet(ps), weapon);
}

// Returns the lowest-numbered held weapon of the class that has rounds in reserve or clip, or 0 if
// there is none.
unsigned int BG_GetFirstAvailableOffhand(const playerState_s* ps, int offhandClass)
{
    for (unsigned int v = 1; v < BG_GetNumWeapons(); ++v)
    {
        if (!HasBit(ps->weapons, v) || Def(v)->offhandClass != offhandClass)
            continue;
        if (BG_WeaponAmmo(ps, v) > 0)
            return v;
        // A grenade being thrown back is thrown whatever the count says.
        if (offhandClass == OFFHAND_CLASS_FRAG_GRENADE && ps->throwBackGrenadeTimeLeft > 0)
            return v;
    }
    return 0;
}

// Ignores ammunition, so it can name an empty weapon that BG_GetFirstAvailableOffhand would pass
// over.
unsigned int BG_GetFirstEquippedOffhand(const playerState_s* ps, int offhandClass)
{
    for (unsigned int v = 1; v < BG_GetNumWeapons(); ++v)
    {
        if (HasBit(ps->weapons, v) && Def(v)->offhandClass == offhandClass)
            return v;
    }
    return 0;
}

// Passes the address of ps->weapon so that taking the weapon in hand also clears the selection.
int BG_TakePlayerWeapon(playerState_s* ps, unsigned int weapon, int takeAwayAmmo)
{
    return TakeWeapon(HostSet(ps), ps->weapons, &ps->weapon, weapon, takeAwayAmmo);
}

int BG_TakePlayerWeapon_Buddy(playerState_s* ps, unsigned int weapon, int takeAwayAmmo)
{
    return TakeWeapon(BuddySet(ps), ps->weapons_buddy, &ps->weapon_buddy, weapon, takeAwayAmmo);
}

// Removes a clip-only weapon once both clip and reserve are empty. One with a detonator stays, so
// the player can still set off what was already placed.
void BG_TakeClipOnlyWeaponIfEmpty(playerState_s* ps, unsigned int weapon)
{
    if (!weapon || !BG_PlayerHasWeapon(ps, weapon))
        return;
    const WeaponDef* def = Def(weapon);
    // Ammunition need not be taken, as both counts were just found to be zero. Alternates linked
    // to the weapon still go with it.
    if (def->bClipOnly && !ClipOf(HostSet(ps), def) && !ps->ammo[def->iAmmoIndex] && !def->hasDetonator)
        BG_TakePlayerWeapon(ps, weapon, 0);
}

// Changes no weapon itself: when clip and reserve are both empty it raises EV_NOAMMO. Unlimited
// ammunition or a detonator prevents the event.
void BG_SwitchWeaponsIfEmpty(playerState_s* ps)
{
    const WeaponDef* def = Def(ps->weapon);
    if (def->unlimitedAmmo || (ps->weapFlags & 0x200))
        return;
    if (ClipOf(HostSet(ps), def) || ps->ammo[def->iAmmoIndex] || def->hasDetonator)
        return;
    BG_AddPredictableEventToPlayerstate(EV_NOAMMO, 0, ps);
}

// True means the cheat spares the weapon and UseAmmo charges nothing. Bullet weapons and unlisted
// types are spared; grenades are spared only if listed, while projectile weapons are spared unless
// listed.
bool WeaponValidForSustainAmmoCheat(unsigned int weapon)
{
    const WeaponDef* def = Def(weapon);
    switch (def->weapType)
    {
    case WEAPTYPE_BULLET:
        return true;
    case WEAPTYPE_GRENADE:
        for (const char* name : s_sustainGrenades)
        {
            if (!I_stricmp(def->szInternalName, name))
                return true;
        }
        return false;
    case WEAPTYPE_PROJECTILE:
        for (const char* pattern : s_chargedProjectilePatterns)
        {
            // A result of 0 means the name fits the pattern, so this launcher keeps using
            // ammunition.
            if (I_stricmpwild(pattern, def->szInternalName) == 0)
                return false;
        }
        for (const char* name : s_chargedProjectiles)
        {
            if (!I_stricmp(def->szInternalName, name))
                return false;
        }
        return true;
    default:
        return true;
    }
}

void PM_WeaponUseAmmo(playerState_s* ps, unsigned int weapon, int count)
{
    UseAmmo(HostSet(ps), weapon, count);
}

void PM_WeaponUseAmmo_Buddy(playerState_s* ps, unsigned int weapon, int count)
{
    UseAmmo(BuddySet(ps), weapon, count);
}
