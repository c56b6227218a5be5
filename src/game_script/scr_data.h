// Placeholder until the game script library is built: the level script callbacks the server runs and the
// actor corpses' slots. Every handle is 0 (no callback) until the level's scripts are loaded.
#pragma once

#include "bgame/bg_actor_prone.h"

struct XAnimTree_s;

constexpr int MAX_ACTOR_CORPSES = 16;

// One actor corpse slot.
struct corpseInfo_t
{
    XAnimTree_s* tree; // the animation tree the corpse uses
    int entnum;        // the corpse entity; -1 = free
    actor_prone_info_s proneInfo;
};

struct scr_data_t
{
    int levelnotify; // "CodeCallback_LevelNotify" of "maps/_callbacksetup", run with one notify name
    corpseInfo_t actorCorpseInfo[MAX_ACTOR_CORPSES];
};

extern scr_data_t g_scr_data;
