// The level's script set-up: the load phase compiles the level's scripts and lists the handle of every
// (file, label) pair it asks for; the set phase walks the same pairs in the same order and takes the
// handles into the level's script record, the per-class AI records and the path nodes. Also the level
// script's start and the player callbacks.
#pragma once

#include "game/g_local.h" // hitLocation_t
#include "game_script/game_script.h"
#include "script/scr_variable.h" // scriptInstance_t

struct gentity_s;
struct scr_animscript_t;
struct scr_animtree_t;
struct pathnode_t;
struct XAnim_s;

// The load step of one pair: appends the label's handle (0 when missing) unless the list is full.
int GScr_LoadScriptAndLabel(scriptInstance_t inst, const char* filename, const char* label,
                            ScriptFunctions* functions);
// A direct load and look-up; with bEnforceExists a missing file or label is a drop error.
int GScr_LoadScriptAndLabel(scriptInstance_t inst, const char* filename, const char* label,
                            int bEnforceExists);
// The set step of one pair: the next handle of the list; 0 with bEnforceExists is a drop error.
int GScr_SetScriptAndLabel(ScriptFunctions* functions, const char* filename, const char* label,
                           int bEnforceExists);
// "animscripts/<name>", label "main"; the set form also keeps the name's script string in the record.
void GScr_LoadSingleAnimScript(scriptInstance_t inst, const char* name, ScriptFunctions* functions);
void GScr_SetSingleAnimScript(ScriptFunctions* functions, scr_animscript_t* pAnim, const char* name);

void GScr_LoadAnimScripts(scriptInstance_t inst, ScriptFunctions* functions);
void GScr_LoadDogAnimScripts(scriptInstance_t inst, ScriptFunctions* functions);
void GScr_LoadLevelScript(scriptInstance_t inst, const char* mapname, ScriptFunctions* functions);
void GScr_LoadScriptsForEntities(scriptInstance_t inst, ScriptFunctions* functions);
void GScr_LoadScriptsForPathNode(scriptInstance_t inst, pathnode_t* node, void* data);
void GScr_LoadScriptsForPathNodes(scriptInstance_t inst, ScriptFunctions* functions);
void GScr_LoadCallbackScripts(scriptInstance_t inst);
void GScr_SetAnimScripts(ScriptFunctions* functions);
void GScr_SetDogAnimScripts(ScriptFunctions* functions);
void GScr_SetLevelScript(ScriptFunctions* functions);
void GScr_SetScriptsAndAnimsForEntities(ScriptFunctions* functions);
void GScr_SetScriptsForPathNode(scriptInstance_t inst, pathnode_t* node, void* data);
void GScr_SetScriptsForPathNodes(ScriptFunctions* functions);

// The anim tree of the file; with bEnforceExists a tree that is not loaded is a drop error.
XAnim_s* GScr_FindAnimTree(scriptInstance_t inst, const char* filename, int bEnforceExists);
void GScr_FindAnimTrees(scriptInstance_t inst);
void GScr_PostLoadScripts();

// The anim tree every actor's, corpse's and the backup tree are made from; the client game reads it.
scr_animtree_t* Scr_HACKGetGameGenericHumanTree();

// Pushers of the callbacks: undefined for null.
void GScr_AddVector(const float* v);
void GScr_AddEntity(gentity_s* ent);

// Player callbacks of the level scripts, run as threads of the player.
void Scr_PlayerDamage(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int dflags,
                      int meansOfDeath, int iWeapon, const float* vPoint, const float* vDir,
                      hitLocation_t hitLoc, unsigned int modelIndex, int timeOffset);
void Scr_PlayerKilled(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage,
                      int meansOfDeath, int iWeapon, const float* vDir, hitLocation_t hitLoc,
                      int psTimeOffset, int deathAnimDuration);
void Scr_PlayerLastStand(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage,
                         int meansOfDeath, int iWeapon, const float* vDir, hitLocation_t hitLoc,
                         int psTimeOffset);

// Whether a name that becomes part of a script's path is a plain name (Com_IsSafeName).
bool GScr_IsSafeScriptName(const char* name);
