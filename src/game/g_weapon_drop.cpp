// Dropping and throwing weapons: the new item entity carries the dropper's ammunition (or a random
// amount for an actor), flies under gravity, belongs to its dropper for a second and takes a place in
// the dropped-weapon cue, which removes the farthest dropped weapon when it is full.
#include "game/g_cmds_services.h"
#include "game/g_items.h"

#include "anim/xmodel_trace.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_main_coop.h"
#include "game/g_model.h"
#include "game/g_random.h"
#include "game/g_trace.h"

#include <algorithm>
#include <cmath>

namespace
{
// ThrowDownWeapon sweeps this same small box, through the item's mins and maxs, when it moves the
// weapon to a tag.
constexpr float ITEM_MINS[3] = {-1.0f, -1.0f, -1.0f};
constexpr float ITEM_MAXS[3] = {1.0f, 1.0f, 1.0f};
constexpr int FL_DROPPED_ITEM = 0x40;

// The set holds one bit per weapon in 32-bit words: weapon 70 is bit 6 of word 2. The limit of 128
// keeps the read within four words.
bool Owns(const unsigned int* set, unsigned int weapon)
{
    return weapon < 128 && (set[weapon >> 5] & (1u << (weapon & 31))) != 0;
}

// The item's weapon of a cue entry; cue entries hold weapon items only.
const WeaponDef* CueWeapon(const gentity_s* ent)
{
    // An item index is the weapon plus 128 times the model number, so the remainder gives the
    // weapon back: 261 is weapon 5 with model 2.
    return BG_GetWeaponDef(static_cast<unsigned int>(ent->item[0].index % 128));
}

// Raises the origin by half the height of the entity's box: a box from 0 to 72 releases the item
// 36 units up.
void DropOrigin(const gentity_s* ent, float* origin)
{
    origin[0] = ent->r.currentOrigin[0];
    origin[1] = ent->r.currentOrigin[1];
    origin[2] = ent->r.currentOrigin[2] + (ent->r.maxs[2] - ent->r.mins[2]) * 0.5f;
}

// Slot 0 is the weapon itself and slot 1 its alternate. A result of 0 means there is no alternate
// and ends the loops of the transfer functions.
int SlotWeapon(int slot, int weapon)
{
    return slot == 0 ? weapon
                     : static_cast<int>(BG_GetWeaponDef(static_cast<unsigned int>(weapon))->altWeaponIndex);
}

// Fills slot's stock and clip from a total amount as an actor's dropped weapon carries it.
void SplitTotal(item_ent_t& slot, int weapon, int total)
{
    // An empty load still records the weapon, so the slot stays valid with no rounds in it.
    if (total <= 0)
    {
        slot = {0, 0, weapon};
        return;
    }
    const int clipSize = BG_GetClipSize(static_cast<unsigned int>(weapon));
    // A one-round clip is taken as full; others draw from 0 to the clip size inclusive, and the +
    // 1 also keeps the divisor above zero for a clip size of 0. With 50 rounds and a draw of 12,
    // the clip gets 12 and the stock 38; with 8 rounds, the clip gets 8 and the stock none.
    int clip = clipSize == 1 ? 1 : G_rand() % (clipSize + 1);
    int stock = 0;
    if (clip >= total)
        clip = total;
    else
        stock = total - clip;
    slot = {stock, clip, weapon};
}
} // namespace

// Returns a place that is empty on return, freeing the weapon that held it if need be, or -1 when
// every place holds an item being grabbed. The caller has to fill the place itself.
int GetFreeDropCueIdx()
{
    for (int i = 0; i < MAX_DROPPED_WEAPONS; ++i)
        if (!level.droppedWeaponCue[i].isDefined())
            return i;
    // Distance is measured from entity 0, the host, and not from whoever is dropping the weapon.
    const float* host = g_entities[0].r.currentOrigin;
    int chosen = -1;
    // Starting below zero lets even a weapon lying exactly at the host's origin be chosen.
    float farthest = -1.0f;
    for (int i = 0; i < MAX_DROPPED_WEAPONS; ++i)
    {
        const gentity_s* ent = level.droppedWeaponCue[i].ent();
        // Both kinds are passed over here, but avoidDropCleanup protects a weapon only in this
        // search: the fallback below checks the grabbed flag alone.
        if ((ent->flags & FL_GRABBED_ITEM) || CueWeapon(ent)->avoidDropCleanup)
            continue;
        // Squared distances order the weapons just as real ones would, so no root is taken.
        float dist = 0.0f;
        for (int k = 0; k < 3; ++k)
            dist += (ent->r.currentOrigin[k] - host[k]) * (ent->r.currentOrigin[k] - host[k]);
        if (dist > farthest)
        {
            farthest = dist;
            chosen = i;
        }
    }
    if (chosen < 0)
    {
        Com_PrintWarning(
            CON_CHANNEL_SYSTEM,
            "Could not find a suitable weapon entity to free out of %i possible.  Using index zero.\n",
            MAX_DROPPED_WEAPONS);
        // An item that a pickup is exchanging is never freed under it: the first place not being grabbed
        // is taken instead of place 0 when place 0 holds that item.
        for (int i = 0; i < MAX_DROPPED_WEAPONS && chosen < 0; ++i)
            if (!(level.droppedWeaponCue[i].ent()->flags & FL_GRABBED_ITEM))
                chosen = i;
        if (chosen < 0)
            return -1;
    }
    // The entity is freed while the cue still names it; clearing the place first would lose the
    // only reference used here.
    G_FreeEntity(level.droppedWeaponCue[chosen].ent());
    level.droppedWeaponCue[chosen].setEnt(nullptr);
    return chosen;
}

// Replaces the owner number that LaunchItem stored in clientNum.
void DroppedItemClearOwner(gentity_s* ent)
{
    ent->s.clientNum = 1;
}

// Item must point into bg_itemlist, because its index, and from that its weapon and model, come
// from its position there. The result is null when the cue can give no place, so callers have to
// check it.
gentity_s* LaunchItem(const gitem_s* item, float* origin, float* angles, float* velocity, int ownerNum)
{
    // The entity is spawned before a place is sought, so a failed search has to free it again.
    gentity_s* dropped = G_Spawn();
    const int place = GetFreeDropCueIdx();
    if (place < 0)
    {
        G_FreeEntity(dropped);
        return nullptr;
    }
    level.droppedWeaponCue[place].setEnt(dropped);
    const int itemIndex = static_cast<int>(item - bg_itemlist);
    dropped->s.eType = ET_ITEM;
    dropped->s.index.item = static_cast<int16_t>(itemIndex);
    dropped->item[0].index = itemIndex;
    G_GetItemClassname(item, &dropped->classname);
    for (int i = 0; i < 3; ++i)
    {
        dropped->r.mins[i] = ITEM_MINS[i];
        dropped->r.maxs[i] = ITEM_MAXS[i];
    }
    dropped->r.contents = 0x407C0108;
    // Only a player's number is stored as owner; for any other dropper clientNum stays as G_Spawn
    // left it.
    if (ownerNum < level.maxclients)
        dropped->s.clientNum = ownerNum;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(itemIndex % 128));
    // The quotient by 128 is the model number, matching the index ThrowDownWeapon builds. A weapon
    // without a world model in that place gets no model set.
    if (XModel* model = def->worldModel[itemIndex / 128])
        G_SetModel(dropped, XModelGetName(model));
    G_DObjUpdate(dropped);
    dropped->handler = EH_DROPPED_ITEM;
    // The origin goes in before the type, time and velocity, so those hold whatever G_SetOrigin
    // writes to the trajectory.
    G_SetOrigin(dropped, origin);
    trajectory_t& pos = dropped->s.lerp.pos;
    pos.trType = TR_GRAVITY;
    pos.trTime = level.time;
    G_SetAngle(dropped, angles);
    for (int i = 0; i < 3; ++i)
        pos.trDelta[i] = velocity[i];
    dropped->flags = FL_DROPPED_ITEM;
    // The think time falls one second, 1000 ms, after the launch.
    dropped->nextthink = level.time + 1000;
    // Linking comes last because it places the entity in the world by its box, origin and
    // contents.
    SV_LinkEntity(dropped);
    return dropped;
}

// Angle is added to the dropper's yaw. A nonzero novelocity gives no starting speed, so the item
// simply falls from where it is released.
gentity_s* Drop_Item(gentity_s* ent, const gitem_s* item, float angle, int novelocity)
{
    float angles[3] = {0.0f, ent->r.currentAngles[1] + angle, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    if (!novelocity)
    {
        AngleVectors(angles, velocity, nullptr, nullptr);
        for (float& v : velocity)
            v *= g_dropForwardSpeed->current.value;
        // The random part goes either way around the base: a base of 10 with a spread of 5 gives
        // an upward speed between 5 and 15. The sideways spread is added on the world axes, not
        // relative to the yaw.
        velocity[2] += g_dropUpSpeedBase->current.value + g_dropUpSpeedRand->current.value * G_crandom();
        velocity[0] += g_dropHorzSpeedRand->current.value * G_crandom();
        velocity[1] += g_dropHorzSpeedRand->current.value * G_crandom();
    }
    float origin[3];
    DropOrigin(ent, origin);
    return LaunchItem(item, origin, angles, velocity, ent->s.number);
}

// The throw follows the client's gun yaw. For an entity without a client both increases are
// ignored, and the item falls with zero angles and speed.
gentity_s* ThrowClientWeapon(gentity_s* ent, const gitem_s* item, float heightIncrease,
                             float velocityIncrease)
{
    float angles[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    if (ent->client)
    {
        const float yaw = ent->client->fGunYaw;
        angles[1] = yaw;
        AngleVectors(angles, velocity, nullptr, nullptr);
        const float rad = yaw * (static_cast<float>(M_PI) / 180.0f);
        // The unit forward vector is already in velocity, so the horizontal speed is one more than
        // asked: an increase of 200 gives 201.
        velocity[0] += velocityIncrease * cosf(rad);
        velocity[1] += velocityIncrease * sinf(rad);
        velocity[2] += heightIncrease;
    }
    float origin[3];
    DropOrigin(ent, origin);
    return LaunchItem(item, origin, angles, velocity, ent->s.number);
}

int GetNonClipAmmoToTransferToWeaponEntity(gentity_s* player, int transferWeapon)
{
    const playerState_s& ps = player->client->ps;
    const unsigned int weapon = static_cast<unsigned int>(transferWeapon);
    // Only stock above the player's maximum leaves with the weapon: 150 rounds against a maximum
    // of 120 transfer 30, while 100 transfer none. Nothing is deducted from the player here.
    return std::max(ps.ammo[BG_AmmoForWeapon(weapon)] - BG_GetAmmoPlayerMax(&ps, weapon, weapon), 0);
}

int GetNonClipAmmoToTransferToWeaponEntity_Buddy(gentity_s* player, int transferWeapon)
{
    const playerState_s& ps = player->client->ps;
    const unsigned int weapon = static_cast<unsigned int>(transferWeapon);
    return std::max(ps.ammo_buddy[BG_AmmoForWeapon(weapon)] - BG_GetAmmoPlayerMax_Buddy(&ps, weapon, weapon),
                    0);
}

// Stock within the player's maximum does not count, so an empty clip with no surplus makes this
// false even though rounds remain.
bool PlayerHasAnyAmmoToTransferToWeapon(gentity_s* player, int transferWeapon)
{
    return player->client->ps.ammoclip[BG_ClipForWeapon(static_cast<unsigned int>(transferWeapon))] > 0 ||
           GetNonClipAmmoToTransferToWeaponEntity(player, transferWeapon) > 0;
}

bool PlayerHasAnyAmmoToTransferToWeapon_Buddy(gentity_s* player, int transferWeapon)
{
    return player->client->ps.ammoclip_buddy[BG_ClipForWeapon(static_cast<unsigned int>(transferWeapon))] >
               0 ||
           GetNonClipAmmoToTransferToWeaponEntity_Buddy(player, transferWeapon) > 0;
}

// Copies rounds into the item without reducing the player's own counts, and returns the sum over
// both slots. It has to run while the player state still describes the weapon.
int TransferPlayerAmmoToWeaponEntity(gentity_s* player, gentity_s* weaponEnt, int weapon)
{
    int total = 0;
    for (int slot = 0; slot < 2; ++slot)
    {
        const int w = SlotWeapon(slot, weapon);
        // Without an alternate weapon the second slot is left untouched.
        if (w <= 0)
            break;
        item_ent_t& it = weaponEnt->item[slot];
        it.index = w;
        it.ammoCount = GetNonClipAmmoToTransferToWeaponEntity(player, w);
        it.clipAmmoCount = player->client->ps.ammoclip[BG_ClipForWeapon(static_cast<unsigned int>(w))];
        total += it.ammoCount + it.clipAmmoCount;
    }
    return total;
}

int TransferPlayerAmmoToWeaponEntity_Buddy(gentity_s* player, gentity_s* weaponEnt, int weapon)
{
    int total = 0;
    for (int slot = 0; slot < 2; ++slot)
    {
        const int w = SlotWeapon(slot, weapon);
        if (w <= 0)
            break;
        // The same two slots are filled as for the host, but clip and surplus come from the
        // buddy's arrays.
        item_ent_t& it = weaponEnt->item[slot];
        it.index = w;
        it.ammoCount = GetNonClipAmmoToTransferToWeaponEntity_Buddy(player, w);
        it.clipAmmoCount = player->client->ps.ammoclip_buddy[BG_ClipForWeapon(static_cast<unsigned int>(w))];
        total += it.ammoCount + it.clipAmmoCount;
    }
    return total;
}

int TransferRandomAmmoToWeaponEntity(gentity_s* weaponEnt, int weapon)
{
    int total = 0;
    for (int slot = 0; slot < 2; ++slot)
    {
        const int w = SlotWeapon(slot, weapon);
        if (w <= 0)
            break;
        const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(w));
        // An alternate mode that draws on a shared ammo cap gets no load of its own, and its slot
        // is not written.
        if (slot == 1 && def->iSharedAmmoCapIndex >= 0)
            break;
        int lo = def->iDropAmmoMin;
        int hi = def->iDropAmmoMax;
        // Limits given in reverse are exchanged, since the modulus below needs hi - lo + 1 to be
        // positive.
        if (hi < lo)
            std::swap(lo, hi);
        item_ent_t& it = weaponEnt->item[slot];
        if (hi < 0)
        {
            it = {0, 0, w};
            continue;
        }
        // Both ends can be drawn: limits of 10 and 30 give 10 plus 0 to 20. A negative lower limit
        // makes empty weapons likelier: with -10 and 10, 11 of the 21 results are zero or less and
        // SplitTotal turns them into no rounds.
        const int amount = lo + G_rand() % (hi - lo + 1);
        SplitTotal(it, w, amount);
        total += it.ammoCount + it.clipAmmoCount;
    }
    return total;
}

int TransferSpecifiedAmmoToWeaponEntity(gentity_s* weaponEnt, int weapon)
{
    int total = 0;
    for (int slot = 0; slot < 2; ++slot)
    {
        const int w = SlotWeapon(slot, weapon);
        if (w <= 0)
            break;
        const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(w));
        if (slot == 1 && def->iSharedAmmoCapIndex >= 0)
            break;
        // The entity's count is the wanted total, capped at the weapon's maximum, and is applied
        // to each slot in full, not divided: a count of 60 with maxima of 40 gives 40 rounds to
        // both.
        SplitTotal(weaponEnt->item[slot], w, std::min(weaponEnt->count, def->iMaxAmmo));
        total += weaponEnt->item[slot].ammoCount + weaponEnt->item[slot].clipAmmoCount;
    }
    return total;
}

// Checks the weapon, launches its item, loads it with rounds, takes the weapon from the player and
// last moves the item to the tag. A null result does not mean the player still holds the weapon,
// since some refusals take it away too.
gentity_s* ThrowDownWeapon(gentity_s* ent, int weapIdx, unsigned char weaponModel, unsigned int tag,
                           float throwHeight, float throwDistance, bool isBuddy)
{
    if (weapIdx <= 0 || static_cast<unsigned int>(weapIdx) >= BG_GetNumWeapons())
        return nullptr; // no weapon in hand
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapIdx));
    // An alternate mode is dropped as the weapon it belongs to. This has to precede the item
    // lookup and the ownership test, which both use weapIdx.
    if (def->inventoryType == WEAPINVENTORY_ALTMODE)
    {
        if (!def->altWeaponIndex)
        {
            Com_PrintError(
                CON_CHANNEL_SERVER,
                "Drop_Weapon(): Trying to drop alt-type weapon, \"%s\", but it has no corresponding "
                "altWeapon set.\n",
                def->szInternalName);
            return nullptr;
        }
        weapIdx = static_cast<int>(def->altWeaponIndex);
        def = BG_GetWeaponDef(static_cast<unsigned int>(weapIdx));
    }
    // The remainder keeps the model number in range, so the index stays within the block of items
    // for this weapon's models.
    const gitem_s* item = &bg_itemlist[weapIdx + 128 * (weaponModel % MAX_ITEM_MODELS)];
    playerState_s* ps = ent->client ? &ent->client->ps : nullptr;
    // It captures weapIdx by reference and so takes the substituted weapon. It must run only where
    // ps is not null.
    auto takeWeapon = [&]
    {
        if (isBuddy)
            BG_TakePlayerWeapon_Buddy(ps, static_cast<unsigned int>(weapIdx), 1);
        else
            BG_TakePlayerWeapon(ps, static_cast<unsigned int>(weapIdx), 1);
    };
    if (ps)
    {
        const unsigned int w = static_cast<unsigned int>(weapIdx);
        const bool owns = isBuddy ? Owns(ps->weapons_buddy, w) : Owns(ps->weapons, w);
        const bool hasAmmo = isBuddy ? PlayerHasAnyAmmoToTransferToWeapon_Buddy(ent, weapIdx)
                                     : PlayerHasAnyAmmoToTransferToWeapon(ent, weapIdx);
        const int clip =
            isBuddy ? ps->ammoclip_buddy[BG_ClipForWeapon(w)] : ps->ammoclip[BG_ClipForWeapon(w)];
        // A clip-only weapon needs rounds in the clip itself, as surplus stock is not enough. On
        // any of these failures the weapon is still taken, and no item appears.
        if (!owns || !hasAmmo || (def->bClipOnly && clip <= 0))
        {
            takeWeapon();
            return nullptr;
        }
    }
    // Both values must be zero for the ordinary drop with its dvar speeds; a single nonzero one
    // selects the throw along the gun's yaw.
    gentity_s* dropped = throwHeight == 0.0f && throwDistance == 0.0f
                             ? Drop_Item(ent, item, 0.0f, 0)
                             : ThrowClientWeapon(ent, item, throwHeight, throwDistance);
    if (ps)
    {
        if (dropped)
        {
            if (isBuddy)
                TransferPlayerAmmoToWeaponEntity_Buddy(ent, dropped, weapIdx);
            else
                TransferPlayerAmmoToWeaponEntity(ent, dropped, weapIdx);
        }
        // The weapon is taken after its rounds were copied, and even when no item could be
        // launched.
        takeWeapon();
    }
    else if (dropped)
        TransferRandomAmmoToWeaponEntity(dropped, weapIdx);
    if (!dropped)
        return nullptr;
    float tagMat[4][3];
    if (tag && G_DObjGetWorldTagMatrix(ent, tag, tagMat))
    {
        // The sweep goes from the middle of the dropper's box to the tag, so a weapon held through
        // a wall comes out on the dropper's side. A fraction of 0.5 leaves it halfway to the tag.
        const float start[3] = {ent->r.currentOrigin[0] + (ent->r.mins[0] + ent->r.maxs[0]) * 0.5f,
                                ent->r.currentOrigin[1] + (ent->r.mins[1] + ent->r.maxs[1]) * 0.5f,
                                ent->r.currentOrigin[2] + (ent->r.mins[2] + ent->r.maxs[2]) * 0.5f};
        trace_t tr;
        G_TraceCapsule(&tr, start, dropped->r.mins, dropped->r.maxs, tagMat[3], ent->s.number,
                       dropped->clipmask ? dropped->clipmask : 0x491, nullptr, 0);
        trajectory_t& pos = dropped->s.lerp.pos;
        for (int i = 0; i < 3; ++i)
        {
            pos.trBase[i] = start[i] + tr.fraction * (tagMat[3][i] - start[i]);
            dropped->r.currentOrigin[i] = pos.trBase[i];
        }
        // The flight restarts from the new base, so gravity is not counted from the earlier launch
        // point.
        pos.trTime = level.time;
    }
    // An item under physics keeps its own orientation. Others take the dropper's angles whenever a
    // tag was asked for, even if its matrix was not found.
    if (tag && dropped->s.lerp.apos.trType != TR_PHYSICS)
        G_SetAngle(dropped, ent->r.currentAngles);
    return dropped;
}

gentity_s* Drop_Weapon(gentity_s* ent, int weapIdx, unsigned char weaponModel, unsigned int tag)
{
    // Zero height and distance select the path through Drop_Item.
    return ThrowDownWeapon(ent, weapIdx, weaponModel, tag, 0.0f, 0.0f, false);
}

gentity_s* Drop_Weapon_Buddy(gentity_s* ent, int weapIdx, unsigned char weaponModel, unsigned int tag)
{
    return ThrowDownWeapon(ent, weapIdx, weaponModel, tag, 0.0f, 0.0f, true);
}

void G_GetItemClassname(const gitem_s* item, unsigned short* out)
{
    // The model number is dropped, so all model variants of a weapon share one classname.
    const unsigned int weapon = static_cast<unsigned int>(item - bg_itemlist) % 128;
    char name[256];
    Com_sprintf(name, sizeof(name), "weapon_%s", BG_GetWeaponDef(weapon)->szInternalName);
    G_SetConstString(out, name);
}
