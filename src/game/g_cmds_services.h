// What the client commands reach of the rest of the server game: weapons and ammunition, items, the
// player's death, the scoreboard and following.
#pragma once

#include "game/g_follow.h" // Cmd_Score_f, Cmd_FollowCycle_f
#include "game/g_local.h"

struct gitem_s;
struct playerState_s;

// 0 when the weapon is already owned or cannot be given.
int G_GivePlayerWeapon(playerState_s* ps, int weapon, unsigned char model);
int G_GivePlayerWeapon_Buddy(playerState_s* ps, int weapon);
// Tells the client to select the weapon.
void G_SelectWeaponIndex(int clientNum, int weapon);
// The host's net gain (stock plus clip).
int Add_Ammo(gentity_s* ent, unsigned int weaponIndex, unsigned char weaponModel, int count, int fillClip);
int Add_Ammo_Buddy(gentity_s* ent, unsigned int weaponIndex, int count, int fillClip);
// The pickup attempt of an item entity by other.
void Touch_Item(gentity_s* ent, gentity_s* other, int touched);
// The buddy's pickup of an item he used.
void Touch_Item_Auto_Buddy(gentity_s* ent, gentity_s* other, int touched);
// Sets out to the item's class name, "weapon_" and the weapon's internal name (a script string).
void G_GetItemClassname(const gitem_s* item, unsigned short* out);
// The dropped item's entity, or null.
gentity_s* Drop_Weapon(gentity_s* ent, int weapIdx, unsigned char weaponModel, unsigned int tag);
void player_die(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int meansOfDeath,
                int iWeapon, const float* vDir, hitLocation_t hitLoc);
