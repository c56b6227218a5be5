// The item list and the pickup rules of the host player and the buddy.
#include "bgame/bg_items.h"

#include "bgame/bg_local.h"
#include "bgame/bg_weapons.h"
#include "core/com_print.h"

// Laid out in blocks of 128, one per weapon model, with the weapon number as the offset in the
// block. Slot 0 is never accepted from an entity.
gitem_s bg_itemlist[MAX_ITEMS];

namespace
{
const WeaponDef* Def(unsigned int weapon)
{
    return BG_WeaponDefOrEmpty(weapon);
}

// Weapon 37 is bit 5 of word 1. A number past the limit counts as not held, and the array isn't
// read.
bool HasBit(const unsigned int* bits, unsigned int weapon)
{
    return weapon < MAX_PLAYER_WEAPONS && (bits[weapon >> 5] & (1u << (weapon & 31)));
}

// Raises a drop error that names the calling function when the entity's item index is outside 1 to
// MAX_ITEMS - 1.
int CheckItemIndex(const entityState_s* ent, const char* function)
{
    int index = ent->index.item;
    if (index < 1 || index >= MAX_ITEMS)
        Com_Error(ERR_DROP, "%s: index out of range (index is %i, eType is %i)", function, index, ent->eType);
    return index;
}

// The host and the buddy share the rules through the Buddy flag, so a change here affects both.
template <bool Buddy> bool CanPickUpWeaponType(const WeaponDef* def, const playerState_s* ps)
{
    // While downed, only weapons of the grenade class are allowed. The revive state counts as
    // downed for the host alone.
    bool downed = ps->pm_type == PM_LASTSTAND || (!Buddy && ps->pm_type == PM_REVIVE);
    if (downed && def->weapClass != WEAPCLASS_GRENADE)
        return false;
    // Flash and smoke grenades share the secondary offhand slot, so only the kind the player is
    // set up for is accepted.
    if (def->offhandClass == OFFHAND_CLASS_FLASH_GRENADE &&
        ps->offhandSecondary != PLAYER_OFFHAND_SECONDARY_FLASH)
        return false;
    if (def->offhandClass == OFFHAND_CLASS_SMOKE_GRENADE &&
        ps->offhandSecondary != PLAYER_OFFHAND_SECONDARY_SMOKE)
        return false;
    return !Buddy || BG_CanPlayerHaveWeapon_Buddy(def);
}

template <bool Buddy> bool RoomForAmmo(const playerState_s* ps, unsigned int weapon)
{
    const WeaponDef* def = Def(weapon);
    // A weapon without an ammo name uses none, so it can't be refused for lack of room.
    if (!def->szAmmoName || !def->szAmmoName[0])
        return true;
    for (unsigned int v = 1; v < BG_GetNumWeapons(); ++v)
    {
        // Ammo is shared between weapons with the same ammo index, so room in any one of them is
        // enough. Weapon 0 is skipped.
        if (Def(v)->iAmmoIndex != def->iAmmoIndex)
            continue;
        int room = Buddy ? BG_GetMaxPickupableAmmo_Buddy(ps, v) : BG_GetMaxPickupableAmmo(ps, v);
        if (room > 0)
            return true;
    }
    return false;
}

// Decides for one weapon of the entity. Touching is meant for topping up: the weapon or a
// compatible one must be held and have room. Without touching, the weapon must be one not yet
// held, and ammo plays no part.
template <bool Buddy>
bool EntCanBeGrabbed(const entityState_s* ent, const playerState_s* ps, int touched, unsigned int weapon)
{
    const WeaponDef* def = Def(weapon);
    if (!CanPickUpWeaponType<Buddy>(def, ps))
        return false;
    bool frag = def->offhandClass == OFFHAND_CLASS_FRAG_GRENADE;
    // A live grenade may be picked up (and thrown back) by the host only.
    if (ent->eType == ET_MISSILE && frag)
        return !Buddy;
    const unsigned int* weapons = Buddy ? ps->weapons_buddy : ps->weapons;
    if (touched)
    {
        bool room = RoomForAmmo<Buddy>(ps, weapon);
        // The host collects frag grenades by touch even when holding none, as long as there is
        // room.
        if (!Buddy && frag && room)
            return true;
        bool compatible =
            Buddy ? BG_PlayerHasCompatibleWeapon_Buddy(ps, weapon) : BG_PlayerHasCompatibleWeapon(ps, weapon);
        if (HasBit(weapons, weapon) || compatible)
            return room;
        return false;
    }
    return !HasBit(weapons, weapon);
}

template <bool Buddy> bool RoomForAllAmmoTypes(const entityState_s* ent, const playerState_s* ps)
{
    // Item indices repeat the weapon numbers for each model, so the remainder drops the model. A
    // remainder of 0 names no weapon.
    unsigned int weapon =
        (unsigned int)CheckItemIndex(ent, "BG_PlayerHasRoomForAllAmmoTypesOfEnt") % BG_MAX_WEAPONS;
    if (!weapon)
        return false;
    auto room = [&](unsigned int w)
    { return Buddy ? BG_GetMaxPickupableAmmo_Buddy(ps, w) : BG_GetMaxPickupableAmmo(ps, w); };
    if (!room(weapon))
        return false;
    unsigned int alt = Def(weapon)->altWeaponIndex;
    // The alternate weapon, if there is one, needs room as well; one full ammo type is enough to
    // refuse.
    return !alt || room(alt) != 0;
}
} // namespace

// Weapon 5 with model 2 is item 5 + 256 = 261. The caller must keep the sum below MAX_ITEMS, as
// nothing is checked here.
gitem_s* BG_FindItemForWeapon(unsigned int weapon, int model)
{
    return &bg_itemlist[weapon + 128 * model];
}

// Tests the player's origin against a box around the item, placed where its trajectory has it at
// atTime.
bool BG_PlayerTouchesItem(const playerState_s* ps, const entityState_s* item, int atTime)
{
    float origin[3];
    BG_EvaluateTrajectory(&item->lerp.pos, atTime, origin);
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = ps->origin[i] - origin[i];
    // The offset is player minus item and the limits are inclusive. An item at height 100 is
    // reached by a player whose origin is between 12 and 118.
    return d[0] >= -36.0f && d[0] <= 36.0f && d[1] >= -36.0f && d[1] <= 36.0f && d[2] >= -88.0f &&
           d[2] <= 18.0f;
}

bool BG_PlayerCanPickUpWeaponType(const WeaponDef* def, const playerState_s* ps)
{
    return CanPickUpWeaponType<false>(def, ps);
}

bool BG_PlayerCanPickUpWeaponType_Buddy(const WeaponDef* def, const playerState_s* ps)
{
    return CanPickUpWeaponType<true>(def, ps);
}

bool HaveRoomForAmmo(const playerState_s* ps, unsigned int weapon)
{
    return RoomForAmmo<false>(ps, weapon);
}

bool HaveRoomForAmmo_Buddy(const playerState_s* ps, unsigned int weapon)
{
    return RoomForAmmo<true>(ps, weapon);
}

bool WeaponEntCanBeGrabbed(const entityState_s* ent, const playerState_s* ps, int touched,
                           unsigned int weapon)
{
    return EntCanBeGrabbed<false>(ent, ps, touched, weapon);
}

bool WeaponEntCanBeGrabbed_Buddy(const entityState_s* ent, const playerState_s* ps, int touched,
                                 unsigned int weapon)
{
    return EntCanBeGrabbed<true>(ent, ps, touched, weapon);
}

bool BG_CanItemBeGrabbed(const entityState_s* ent, const playerState_s* ps, int touched)
{
    // Disabled weapons refuse the pickup before the index is checked, so a bad index raises no
    // error in that state.
    if (ps->weapFlags & PWF_DISABLE_WEAPONS)
        return false;
    unsigned int weapon = (unsigned int)CheckItemIndex(ent, "BG_CanItemBeGrabbed") % BG_MAX_WEAPONS;
    if (WeaponEntCanBeGrabbed(ent, ps, touched, weapon))
        return true;
    unsigned int alt = Def(weapon)->altWeaponIndex;
    // If the main weapon is refused, its alternate gets the same test, so one of the two is
    // enough.
    return alt && WeaponEntCanBeGrabbed(ent, ps, touched, alt);
}

// Unlike the host's test, this one doesn't try the alternate weapon.
bool BG_CanItemBeGrabbed_Buddy(const entityState_s* ent, const playerState_s* ps, int touched)
{
    if (ps->weapFlags & PWF_DISABLE_WEAPONS)
        return false;
    unsigned int weapon = (unsigned int)CheckItemIndex(ent, "BG_CanItemBeGrabbed_Buddy") % BG_MAX_WEAPONS;
    return WeaponEntCanBeGrabbed_Buddy(ent, ps, touched, weapon);
}

// Stricter than BG_CanItemBeGrabbed about ammo, since the weapon and its alternate must both have
// room, but it ignores disabled weapons and what the player holds.
bool BG_PlayerHasRoomForEntAllAmmoTypes(const entityState_s* ent, const playerState_s* ps)
{
    return RoomForAllAmmoTypes<false>(ent, ps);
}

bool BG_PlayerHasRoomForEntAllAmmoTypes_Buddy(const entityState_s* ent, const playerState_s* ps)
{
    return RoomForAllAmmoTypes<true>(ent, ps);
}
