// The AI's part of a level's life, with the least behaviour until the navigation and actors are built:
// a level has no path nodes, actors or corpses, so their records start empty and there is nothing to set
// up, update or release; the bad places are set up, updated and released with the paths.
#include "ai/ai_level.h"

#include "ai/actor_events.h"
#include "ai/ai_badplace.h"

#include "ai/actor_local.h"
#include "game_script/scr_data.h"

#include <cstring>

void Path_Init(int restart)
{
    Path_InitBadPlaces();
}
void Path_PreSpawnInitPaths() {}
void G_DropPathnodesToFloor() {}
void Path_InitPaths() {}
void Path_AutoDisconnectPaths() {}
void Path_Update()
{
    Path_UpdateBadPlaces();
}
void Path_Shutdown()
{
    Path_ShutdownBadPlaces();
}
void G_InitActors()
{
    std::memset(static_cast<void*>(g_actors), 0, sizeof(g_actors));
    Actor_EventListener_Init();
    for (corpseInfo_t& corpse : g_scr_data.actorCorpseInfo)
        corpse.entnum = -1;
}

void G_DropActorSpawnersToFloor() {}
void Actor_FinishSpawningAll() {}
void G_UpdateActorCorpses() {}
