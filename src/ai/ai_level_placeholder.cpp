// The AI's part of a level's life, with the least behaviour until the AI and navigation are built: a
// level has no path nodes, bad places, sentients, actors, turrets, corpses or grenade hints, so their records
// start empty and there is nothing to set up, update or release.
#include "ai/ai_level.h"

#include "ai/actor_events.h"

#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "game_script/scr_data.h"

#include <cstring>

void Path_Init(int restart) {}
void Path_PreSpawnInitPaths() {}
void G_DropPathnodesToFloor() {}
void Path_InitPaths() {}
void Path_AutoDisconnectPaths() {}
void Path_RunBadPlaces() {}
void Path_Update() {}
void Path_Shutdown() {}
void G_InitSentients()
{
    std::memset(static_cast<void*>(g_sentients), 0, sizeof(g_sentients));
}

void G_InitActors()
{
    std::memset(static_cast<void*>(g_actors), 0, sizeof(g_actors));
    Actor_EventListener_Init();
    for (corpseInfo_t& corpse : g_scr_data.actorCorpseInfo)
        corpse.entnum = -1;
}

void Actor_FinishSpawningAll() {}
void G_UpdateActorCorpses() {}
void Actor_ClearThreatBiasGroups() {}
