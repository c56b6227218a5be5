// The level's item registration.
#pragma once

// Publishes the registered items in their configuration string and clears level.bRegisterItems.
void SaveRegisteredItems();

#include "game/g_local.h"

struct gitem_s;
struct playerState_s;
struct trace_t;
struct WeaponDef;

// Ammunition: topping up stock and clip, start ammunition, the held primary.
void Fill_Clip(playerState_s* ps, unsigned int weapon);
void Fill_Clip_Buddy(playerState_s* ps, unsigned int weapon);
int G_GetNeededStartAmmo(gentity_s* ent, WeaponDef* weapDef);
int G_GetNeededStartAmmo_Buddy(gentity_s* ent, WeaponDef* weapDef);
void InitializeAmmo(gentity_s* pSelf, int weaponIndex, unsigned char weaponModel, int hadWeapon);
void InitializeAmmo_Buddy(gentity_s* pSelf, int weaponIndex, int hadWeapon);
// The primary weapon the player holds, or 0.
int CurrentPrimaryWeapon(playerState_s* ps);
int CurrentPrimaryWeapon_Buddy(playerState_s* ps);

// Registration of weapon items and their configuration strings.
void G_RegisterWeapon(unsigned int weapIndex);
void ClearRegisteredItems();
int IsItemRegistered(int itemIndex);
void RegisterWeaponRumbles(WeaponDef* weapDef);

// Item entities placed by the level or by commands, and their movement.
void G_SpawnItem(gentity_s* ent, const gitem_s* item);
void FinishSpawningItem(gentity_s* ent);
void G_RunItem_NoPhysics(gentity_s* ent);
void G_OrientItemToGround(gentity_s* ent, trace_t* trace);

// Pickups: walking over an item takes its ammunition, using it takes the weapon.
void Touch_Item_Auto(gentity_s* ent, gentity_s* other, int touched);
void Touch_Item_Auto_Buddy(gentity_s* ent, gentity_s* other, int touched);
void Touch_Item_Buddy(gentity_s* ent, gentity_s* other, int touched);
int WeaponPickup(gentity_s* weaponEnt, gentity_s* player, int* pickupEvent, int touched);
int WeaponPickup_Buddy(gentity_s* weaponEnt, gentity_s* player, int* pickupEvent, int touched);
int WeaponPickup_LeechFromWeaponEnt(gentity_s* weaponEnt, gentity_s* player, int haveExactWeapon,
                                    int* pickupEvent, bool suppressNotifies);
int WeaponPickup_LeechFromWeaponEnt_Buddy(gentity_s* weaponEnt, gentity_s* player, int haveExactWeapon,
                                          int* pickupEvent, bool suppressNotifies);
int WeaponPickup_AddWeapon(gentity_s* ent, gentity_s* other, int weapon, unsigned char weaponModel,
                           gentity_s** pDroppedWeapon);
int WeaponPickup_AddWeapon_Buddy(gentity_s* ent, gentity_s* other, int weapon, gentity_s** pDroppedWeapon);
void WeaponPickup_AddAmmoForNewWeapon(gentity_s* weaponEnt, gentity_s* player);
void WeaponPickup_AddAmmoForNewWeapon_Buddy(gentity_s* weaponEnt, gentity_s* player);
void WeaponPickup_Notifies(gentity_s* thisItem, gentity_s* newDroppedItem, gentity_s* player,
                           WeaponDef* weapDef, bool pickedUp);

// Dropping and throwing weapons; the dropped-weapon cue.
gentity_s* ThrowDownWeapon(gentity_s* ent, int weapIdx, unsigned char weaponModel, unsigned int tag,
                           float throwHeight, float throwDistance, bool isBuddy);
gentity_s* Drop_Weapon_Buddy(gentity_s* ent, int weapIdx, unsigned char weaponModel, unsigned int tag);
gentity_s* Drop_Item(gentity_s* ent, const gitem_s* item, float angle, int novelocity);
gentity_s* ThrowClientWeapon(gentity_s* ent, const gitem_s* item, float heightIncrease,
                             float velocityIncrease);
gentity_s* LaunchItem(const gitem_s* item, float* origin, float* angles, float* velocity, int ownerNum);
int GetFreeDropCueIdx();
void DroppedItemClearOwner(gentity_s* ent);
int GetNonClipAmmoToTransferToWeaponEntity(gentity_s* player, int transferWeapon);
int GetNonClipAmmoToTransferToWeaponEntity_Buddy(gentity_s* player, int transferWeapon);
bool PlayerHasAnyAmmoToTransferToWeapon(gentity_s* player, int transferWeapon);
bool PlayerHasAnyAmmoToTransferToWeapon_Buddy(gentity_s* player, int transferWeapon);
int TransferPlayerAmmoToWeaponEntity(gentity_s* player, gentity_s* weaponEnt, int weapon);
int TransferPlayerAmmoToWeaponEntity_Buddy(gentity_s* player, gentity_s* weaponEnt, int weapon);
int TransferRandomAmmoToWeaponEntity(gentity_s* weaponEnt, int weapon);
int TransferSpecifiedAmmoToWeaponEntity(gentity_s* weaponEnt, int weapon);

// The player's weapon inventory: giving, selecting, the offhand.
void G_SelectWeaponIndex_Buddy(int clientNum, int weaponIndex);
void G_SetEquippedOffHand(int clientNum, int offHandIndex);
