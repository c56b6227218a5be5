// How a player gains ammunition: topping up the stock and the clip of a weapon within what he may carry,
// filling a clip from the stock, and the start ammunition of a newly given weapon. Each rule exists for
// the host and for the buddy, whose weapon set lives in the same player state.
#include "game/g_cmds_services.h"
#include "game/g_items.h"

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"

#include <algorithm>
#include <cstdint>

namespace
{
// The ownership set is an array of 32-bit words, so weapon 37 is bit 5 of word 1. The bound of 128
// keeps the read within four words.
bool Owns(const unsigned int* set, unsigned int weapon)
{
    return weapon < 128 && (set[weapon >> 5] & (1u << (weapon & 31))) != 0;
}
} // namespace

// Moves rounds from the stock into the clip, as many as fit and are there. Weapon 0 and indices
// past the loaded weapons are refused before they can index a table.
void Fill_Clip(playerState_s* ps, unsigned int weapon)
{
    if (!weapon || weapon >= BG_GetNumWeapons())
        return;
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    int16_t& stock = ps->ammo[def->iAmmoIndex];
    int16_t& clip = ps->ammoclip[def->iClipIndex];
    const int size = BG_GetClipSize(weapon);
    // A clip above its size makes this negative, and the surplus flows back: size 20, clip 30 and
    // stock 5 give a move of -10, leaving clip 20 and stock 15.
    const int move = std::min(size - clip, static_cast<int>(stock));
    if (!move)
        return;
    stock = static_cast<int16_t>(stock - move);
    clip = static_cast<int16_t>(clip + move);
    if (clip > size)
    {
        // The clip multiplier was lowered since this clip was filled.
        stock = static_cast<int16_t>(stock + clip - size);
        clip = static_cast<int16_t>(size);
    }
}

// Works as Fill_Clip does, but on the buddy's int counters, with the size taken straight from the
// definition and with weapons the buddy may not have refused.
void Fill_Clip_Buddy(playerState_s* ps, unsigned int weapon)
{
    if (!weapon || weapon >= BG_GetNumWeapons() || !BG_CanPlayerHaveWeapon_Buddy(weapon))
        return;
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    int& stock = ps->ammo_buddy[def->iAmmoIndex];
    int& clip = ps->ammoclip_buddy[def->iClipIndex];
    const int size = def->iClipSize;
    const int move = std::min(size - clip, stock);
    if (!move)
        return;
    stock -= move;
    clip += move;
    if (clip > size)
    {
        stock += clip - size;
        clip = size;
    }
}

// Returns the host's net gain, stock and clip together. The order matters: raise the stock, fill
// the clip, then cap both, then apply the shared cap.
int Add_Ammo(gentity_s* ent, unsigned int weaponIndex, unsigned char weaponModel, int count, int fillClip)
{
    playerState_s* ps = &ent->client->ps;
    const WeaponDef* def = BG_GetWeaponDef(weaponIndex);
    // A compatible weapon that is already held is enough to take the ammunition. Frag grenades are
    // exempt, so they can be picked up with none in hand.
    if (!BG_PlayerHasWeapon(ps, weaponIndex) && !BG_PlayerHasCompatibleWeapon(ps, weaponIndex) &&
        def->offhandClass != OFFHAND_CLASS_FRAG_GRENADE)
        return 0;
    int16_t& stock = ps->ammo[BG_AmmoForWeapon(weaponIndex)];
    int16_t& clip = ps->ammoclip[BG_ClipForWeapon(weaponIndex)];
    const int oldStock = stock;
    const int oldClip = clip;
    const int max = BG_GetAmmoPlayerMax(ps, weaponIndex, 0);
    // The stock may stand above max until the clip has been filled, so that rounds bound for the
    // clip are not lost to the cap. With stock 90, max 100, clip 10 of 30 and count 30, filling
    // the clip takes 20 of the 120 and leaves exactly 100.
    stock = static_cast<int16_t>(
        std::clamp(stock + count, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX)));
    const bool clipOnly = BG_WeaponIsClipOnly(weaponIndex);
    // A clip-only weapon is handed over along with its rounds, which the frag exemption above
    // relies on.
    if (clipOnly)
        G_GivePlayerWeapon(ps, static_cast<int>(weaponIndex), weaponModel);
    if (fillClip || clipOnly)
        Fill_Clip(ps, weaponIndex);
    // The rounds of a clip-only weapon live in the clip, so what did not fit is dropped here.
    if (clipOnly)
        stock = 0;
    else if (stock > max)
        stock = static_cast<int16_t>(max);
    const int clipSize = BG_GetClipSize(weaponIndex);
    if (clip > clipSize)
        clip = static_cast<int16_t>(clipSize);
    // The buddy is offered the same count, unless the weapon has a shared cap; then the figure
    // returned for that cap takes its place.
    int buddyCount = count;
    if (def->iSharedAmmoCapIndex >= 0)
    {
        // Asked after the additions above; a negative result is the number of rounds to take back.
        const int over = BG_GetMaxPickupableAmmo(ps, weaponIndex);
        buddyCount = over;
        if (over < 0)
        {
            if (clipOnly)
            {
                // With 3 in the clip and -2 here, 1 stays. With 2 in the clip nothing is left, so
                // the weapon itself is taken away and the pickup reports 0.
                clip = static_cast<int16_t>(clip + over);
                if (clip <= 0)
                {
                    BG_TakePlayerWeapon(ps, weaponIndex, 1);
                    return 0;
                }
            }
            else
                stock = static_cast<int16_t>(std::max(stock + over, 0));
        }
    }
    Add_Ammo_Buddy(ent, weaponIndex, buddyCount, fillClip);
    // Rounds moved from stock to clip cancel out in this sum. The buddy's gain is not part of it.
    return (stock - oldStock) + (clip - oldClip);
}

// Follows the steps of Add_Ammo on the buddy's counters. Add_Ammo calls it for the buddy's share,
// and InitializeAmmo_Buddy calls it directly.
int Add_Ammo_Buddy(gentity_s* ent, unsigned int weaponIndex, int count, int fillClip)
{
    playerState_s* ps = &ent->client->ps;
    const WeaponDef* def = BG_GetWeaponDef(weaponIndex);
    if (!BG_PlayerHasWeapon_Buddy(ps, weaponIndex) && !BG_PlayerHasCompatibleWeapon_Buddy(ps, weaponIndex) &&
        def->offhandClass != OFFHAND_CLASS_FRAG_GRENADE)
        return 0;
    int& stock = ps->ammo_buddy[BG_AmmoForWeapon(weaponIndex)];
    int& clip = ps->ammoclip_buddy[BG_ClipForWeapon(weaponIndex)];
    const int oldStock = stock;
    const int oldClip = clip;
    const int max = BG_GetAmmoPlayerMax_Buddy(ps, weaponIndex, 0);
    // These counters are full ints, so the sum is formed in 64 bits to keep it from overflowing
    // before the clamp.
    stock = static_cast<int>(std::clamp(static_cast<int64_t>(stock) + count, static_cast<int64_t>(INT32_MIN),
                                        static_cast<int64_t>(INT32_MAX)));
    const bool clipOnly = BG_WeaponIsClipOnly(weaponIndex);
    if (clipOnly)
        G_GivePlayerWeapon_Buddy(ps, static_cast<int>(weaponIndex));
    if (fillClip || clipOnly)
        Fill_Clip_Buddy(ps, weaponIndex);
    if (clipOnly)
        stock = 0;
    else if (stock > max)
        stock = max;
    if (clip > def->iClipSize)
        clip = def->iClipSize;
    if (def->iSharedAmmoCapIndex >= 0)
    {
        const int over = BG_GetMaxPickupableAmmo_Buddy(ps, weaponIndex);
        if (over < 0)
        {
            if (clipOnly)
            {
                clip += over;
                if (clip <= 0)
                {
                    BG_TakePlayerWeapon_Buddy(ps, weaponIndex, 1);
                    return 0;
                }
            }
            else
                stock = std::max(stock + over, 0);
        }
    }
    return (stock - oldStock) + (clip - oldClip);
}

namespace
{
// How many rounds weapDef still lacks to reach its start ammunition; zero or less means enough is
// there. A template, because the host's counters are 16-bit and the buddy's are ints.
template <typename Stock, typename Clip>
int NeededStartAmmo(const WeaponDef* weapDef, const Stock* ammo, const Clip* ammoclip,
                    const unsigned int* owned)
{
    int have = ammo[weapDef->iAmmoIndex];
    for (unsigned int i = 0; i <= bg_lastParsedWeaponIndex; ++i)
    {
        const WeaponDef* other = BG_GetWeaponDef(i);
        if (other == weapDef || other->iAmmoIndex != weapDef->iAmmoIndex || !Owns(owned, i))
            continue;
        // Other owned weapons on the same ammunition first reserve what their clips lack of their
        // own start amount. With 120 in stock and another weapon that starts with 60 and has 20 in
        // its clip, 80 count for this one; if it starts with 100, it needs 20.
        have -= other->iStartAmmo - ammoclip[other->iClipIndex];
    }
    // Without the floor at 0, the other weapons' unmet reserves would be added to this weapon's
    // need.
    return weapDef->iStartAmmo - std::max(have, 0);
}
} // namespace

int G_GetNeededStartAmmo(gentity_s* ent, WeaponDef* weapDef)
{
    const playerState_s& ps = ent->client->ps;
    return NeededStartAmmo(weapDef, ps.ammo, ps.ammoclip, ps.weapons);
}

int G_GetNeededStartAmmo_Buddy(gentity_s* ent, WeaponDef* weapDef)
{
    const playerState_s& ps = ent->client->ps;
    return NeededStartAmmo(weapDef, ps.ammo_buddy, ps.ammoclip_buddy, ps.weapons_buddy);
}

// Supplies the weapon and then its chain of alternate modes. The need is worked out afresh for
// each, so a mode sharing ammunition sees what the one before it received. A weapon the player
// already had gets stock without a clip fill.
void InitializeAmmo(gentity_s* pSelf, int weaponIndex, unsigned char weaponModel, int hadWeapon)
{
    playerState_s* ps = &pSelf->client->ps;
    int guard = static_cast<int>(BG_GetNumWeapons());
    unsigned int index = static_cast<unsigned int>(weaponIndex);
    do
    {
        WeaponDef* def = BG_GetWeaponDef(index);
        const int needed = G_GetNeededStartAmmo(pSelf, def);
        // A new weapon whose need is already met by carried stock still has to be loaded, which
        // the else branch does.
        if (needed > 0)
            Add_Ammo(pSelf, index, weaponModel, needed, hadWeapon ? 0 : 1);
        else if (!hadWeapon)
            Fill_Clip(ps, index);
        index = def->altWeaponIndex;
        // The chain normally ends at 0, back at the first weapon or at a mode not owned. The guard
        // stops one that loops without passing the first weapon again.
        --guard;
    } while (index && index != static_cast<unsigned int>(weaponIndex) && guard >= 0 &&
             Owns(ps->weapons, index));
}

void InitializeAmmo_Buddy(gentity_s* pSelf, int weaponIndex, int hadWeapon)
{
    playerState_s* ps = &pSelf->client->ps;
    int guard = static_cast<int>(BG_GetNumWeapons());
    unsigned int index = static_cast<unsigned int>(weaponIndex);
    do
    {
        WeaponDef* def = BG_GetWeaponDef(index);
        const int needed = G_GetNeededStartAmmo_Buddy(pSelf, def);
        if (needed > 0)
            Add_Ammo_Buddy(pSelf, index, needed, hadWeapon ? 0 : 1);
        else if (!hadWeapon)
            Fill_Clip_Buddy(ps, index);
        index = def->altWeaponIndex;
        --guard;
    } while (index && index != static_cast<unsigned int>(weaponIndex) && guard >= 0 &&
             Owns(ps->weapons_buddy, index));
}

namespace
{
// Yields the owned primary weapon behind the given one, or 0. An alternate mode is first traced
// back to the weapon it belongs to, so a player using it still counts as holding that primary.
int PrimaryOf(unsigned int weapon, const unsigned int* owned)
{
    if (!weapon)
        return 0;
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    if (def->inventoryType == WEAPINVENTORY_ALTMODE)
    {
        weapon = def->altWeaponIndex;
        def = BG_GetWeaponDef(weapon);
    }
    if (Owns(owned, weapon) && def->inventoryType == WEAPINVENTORY_PRIMARY)
        return static_cast<int>(weapon);
    return 0;
}
} // namespace

int CurrentPrimaryWeapon(playerState_s* ps)
{
    return PrimaryOf(ps->weapon, ps->weapons);
}

int CurrentPrimaryWeapon_Buddy(playerState_s* ps)
{
    return PrimaryOf(ps->weapon_buddy, ps->weapons_buddy);
}
