// What the game's level start, frame and end ask of the rest of the server game: the players,
// missiles, items, triggers, animation instances, HUD elements, weapons, timed damage and saves.
#pragma once

#include "game/g_anim_instances.h"
#include "game/g_client.h" // the player's frame and touch passes
#include "game/g_dobj.h"   // G_DObjUpdateServerTime
#include "game/g_link.h"   // G_GeneralLink
#include "game/g_local.h"

struct DObj_s;
struct DObjModel_s;
struct XAnimTree_s;
struct clientInfo_t;
struct SaveGame;
struct WeaponDef;
struct trace_t;

// What a weapon's shot starts from: the holder's view axes and the muzzle trace.
struct weaponParms
{
    float forward[3];
    float right[3];
    float up[3];
    float muzzleTrace[3];
    float gunForward[3];
    WeaponDef* weapDef;
};

// Level start.
void G_ClearTimedRadiusDamage();
void G_ClearNextMapName();
void G_ClearAllConfigstrings();
void G_RestartNecessaryConfigstrings();
void G_PreLoadGame(int checksum, int* useLoadedSourceFiles, SaveGame** save);
// 0 when the save's weapons cannot be restored.
int G_LoadWeapons(SaveGame* save);
void G_LoadItems(SaveGame* save);
void G_InitLoadGame(SaveGame* save);
// Nonzero when a save game failed to load; resets what the failed load left.
int G_LoadErrorCleanup();
void G_SetupWeaponDef();
void G_ParseHitLocDmgTable();
void G_InitTargets();
void Missile_InitAttractors();

// The frame's per-entity work.
void G_UpdateTimedDamage(gentity_s* ent);
void G_CalcMuzzlePoints(const gentity_s* ent, weaponParms* wp);
void Weapon_Flamethrower_Update(gentity_s* ent, weaponParms* wp);
void Weapon_Overheat_Update(gentity_s* ent);
// Delivers the current trigger notifies; true when some were held back for another pass.
bool NotifyTriggers();
void G_ClientDoPerFrameNotifies(gentity_s* ent);
void G_RunMissile(gentity_s* ent);
void G_RunItem(gentity_s* ent);
void HudElem_UpdateClient(gclient_s* client, int clientNum, int which);
void HudElem_DestroyAll();
void SaveRegisteredWeapons();
void G_CheckReloadStatus();
