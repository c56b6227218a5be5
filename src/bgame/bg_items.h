// The item list (a weapon and its world-model variant as an item index) and the rules that decide
// whether the host player or the buddy may take an item.
#pragma once

#include "bgame/bg_public.h"

struct WeaponDef;

enum itemType_t
{
    IT_BAD = 0,
    IT_WEAPON = 1,
};

struct gitem_s
{
    itemType_t giType;
};

constexpr int MAX_ITEM_MODELS = 16;
constexpr int MAX_ITEMS = 128 * MAX_ITEM_MODELS; // weapon + 128 x model variant

extern gitem_s bg_itemlist[MAX_ITEMS];

// Trusts its caller: weapon 0..127, model 0..15.
gitem_s* BG_FindItemForWeapon(unsigned int weapon, int model);

// The item of a weapon name at a model variant; null for a name that gives no weapon.
gitem_s* G_FindItem(const char* weaponName, int model);
bool BG_PlayerTouchesItem(const playerState_s* ps, const entityState_s* item, int atTime);
bool BG_CanItemBeGrabbed(const entityState_s* ent, const playerState_s* ps, int touched);
bool BG_CanItemBeGrabbed_Buddy(const entityState_s* ent, const playerState_s* ps, int touched);
bool BG_PlayerHasRoomForEntAllAmmoTypes(const entityState_s* ent, const playerState_s* ps);
bool BG_PlayerHasRoomForEntAllAmmoTypes_Buddy(const entityState_s* ent, const playerState_s* ps);
bool WeaponEntCanBeGrabbed(const entityState_s* ent, const playerState_s* ps, int touched,
                           unsigned int weapon);
bool WeaponEntCanBeGrabbed_Buddy(const entityState_s* ent, const playerState_s* ps, int touched,
                                 unsigned int weapon);
bool BG_PlayerCanPickUpWeaponType(const WeaponDef* def, const playerState_s* ps);
bool BG_PlayerCanPickUpWeaponType_Buddy(const WeaponDef* def, const playerState_s* ps);
bool HaveRoomForAmmo(const playerState_s* ps, unsigned int weapon);
bool HaveRoomForAmmo_Buddy(const playerState_s* ps, unsigned int weapon);
