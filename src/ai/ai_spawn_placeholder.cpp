// Least behaviour of the AI spawn functions until the actors, turrets and paths are built: with AI
// spawning off an actor entry is freed; a spawner entry (spawn flag 1) becomes an actor spawner; any other
// takes the first free actor and sentient records (neutral team, entity type ET_ACTOR), or is freed when
// there are none. A path node block makes no node.
#include "ai/ai_spawn.h"

#include "ai/actor_local.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"

#include "core/dvar.h"

#include <cstring>

int SP_actor(gentity_s* ent)
{
    if (!g_spawnai->current.enabled)
    {
        G_FreeEntity(ent);
        return 0;
    }
    if (ent->spawnflags & 1)
        return SP_actor_spawner(ent);
    actor_s* actor = nullptr;
    for (actor_s& a : g_actors)
    {
        if (!a.inuse)
        {
            actor = &a;
            break;
        }
    }
    sentient_s* sentient = nullptr;
    for (sentient_s& s : g_sentients)
    {
        if (!s.inuse)
        {
            sentient = &s;
            break;
        }
    }
    if (!actor || !sentient)
    {
        G_FreeEntity(ent);
        return 0;
    }
    std::memset(static_cast<void*>(actor), 0, sizeof(*actor));
    std::memset(static_cast<void*>(sentient), 0, sizeof(*sentient));
    actor->inuse = 1;
    actor->ent = ent;
    actor->sentient = sentient;
    actor->talkToSpecies = -1;
    sentient->inuse = true;
    sentient->ent = ent;
    sentient->eTeam = TEAM_NEUTRAL;
    ent->actor = actor;
    ent->sentient = sentient;
    ent->s.eType = ET_ACTOR;
    ent->health = 100;
    return 1;
}

void G_SpawnPathnodeDynamic() {}
