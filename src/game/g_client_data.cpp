// The client game's view of the level's actors, actor corpses and vehicles.
#include "game/g_client_data.h"

#include "ai/actor_local.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "ai/sentient_local.h"

#include "ai/ai_friendly.h"
#include "aim_assist/aim_target.h"
#include "game_script/scr_data.h"
#include "vehicle/veh_scr_vehicle.h"

// Copies the state of the actors in use, the actor corpses and the vehicles into level, and
// records each one's slot under its entity number in level.specialIndex. Corpses share the prone
// array with actors and start at MAX_GAME_ACTORS, which is what this size check protects.
static_assert(MAX_PRONE_INFOS == MAX_GAME_ACTORS + MAX_ACTOR_CORPSES, "actors, then corpses");

void G_SendClientMessages()
{
    level.snapTime = level.time;
    AimTarget_UpdateClientTargets(0);
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
    {
        actor_s* actor = &level.actors[i];
        // An actor in use must have ent and sentient set, since both are read below.
        if (!actor->inuse)
            continue;
        const int number = actor->ent->s.number;
        level.specialIndex[number] = static_cast<uint8_t>(i);
        level.cgData_actorProneInfo[i] = actor->ProneInfo;
        level.cgData_actorOnCompass[i] = G_GetActorFriendlyIndex(number) != -1;
        level.cgData_actorTeam[i] = static_cast<uint8_t>(actor->sentient->eTeam);
    }
    // After the actors: an actor that has just become a corpse takes the corpse's index.
    for (int j = 0; j < MAX_ACTOR_CORPSES; ++j)
    {
        const corpseInfo_t* corpse = &g_scr_data.actorCorpseInfo[j];
        // A negative entnum marks an unused corpse slot and must not reach the array index.
        if (corpse->entnum < 0)
            continue;
        level.specialIndex[corpse->entnum] = static_cast<uint8_t>(MAX_GAME_ACTORS + j);
        level.cgData_actorProneInfo[MAX_GAME_ACTORS + j] = corpse->proneInfo;
    }
    for (int k = 0; k < MAX_VEHICLES; ++k)
    {
        const int number = level.vehicles[k].entNum;
        // Vehicle indices start at 0 again, so the same value can also belong to an actor; the
        // entity's kind tells them apart.
        if (number != ENTITYNUM_NONE)
            level.specialIndex[number] = static_cast<uint8_t>(k);
    }
    if (level.bRegisterItems)
        SaveRegisteredItems();
}
