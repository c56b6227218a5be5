// The level's script record: the handles of the functions the game runs (the level script, the code and
// callback scripts, the AI anim scripts) and the per-level animation state of actors and corpses.
#pragma once

#include "bgame/bg_actor_prone.h"
#include "ai/actor_local.h" // scr_animscript_t
#include "script/scr_animtree.h"

struct XAnimTree_s;
struct actorBackup_s;

struct corpseInfo_t
{
    XAnimTree_s* tree;
    int entnum; // -1: the slot holds no corpse
    actor_prone_info_s proneInfo;
};

constexpr int MAX_ACTOR_CORPSES = 16;
constexpr int MAX_PLAYER_CORPSES = 8;
constexpr int MAX_SCRIPT_ACTORS = 32;
constexpr int MAX_ANIMSCRIPT_WEAPONS = 128;

// The 21 named anim scripts of a species, then the turret weapons' ones; saves count records from the
// start of anim on through dogAnim, so the two lists stay adjacent and in this order.
struct AnimScriptList
{
    scr_animscript_t combat, concealment_crouch, concealment_prone, concealment_stand, cover_arrival,
        cover_crouch, cover_left, cover_prone, cover_right, cover_stand, cover_wide_left, cover_wide_right,
        death, grenade_return_throw, init, pain, move, scripted, stop, grenade_cower, flashed;
    scr_animscript_t weapons[MAX_ANIMSCRIPT_WEAPONS];
};

struct scr_data_t
{
    int levelscript;
    int scripted_init;
    int coop_saverestored;
    int coop_startupgametype;
    int coop_playerconnect;
    int coop_playerdisconnect;
    int coop_playerdamage;
    int coop_playerkilled;
    int playerrevive;
    int playerlaststand;
    struct
    {
        scr_animtree_t tree;
    } generic_human;
    AnimScriptList anim;
    AnimScriptList dogAnim;
    int delete_;
    int initstructs;
    int createstruct;
    int levelnotify; // "CodeCallback_LevelNotify" of "maps/_callbacksetup", run with one notify name
    XAnimTree_s* actorXAnimTrees[MAX_SCRIPT_ACTORS];
    corpseInfo_t actorCorpseInfo[MAX_ACTOR_CORPSES];
    XAnimTree_s* actorBackupXAnimTree;
    actorBackup_s* actorBackup;
    corpseInfo_t playerCorpseInfo[MAX_PLAYER_CORPSES];
};

extern scr_data_t g_scr_data;
