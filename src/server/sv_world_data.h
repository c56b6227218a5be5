// What the server loop keeps for the collision model: the link record of every entity number and the
// game's entity table, through which a link record finds its game entity.
#pragma once

#include "collision/cm_world.h"

#include "bgame/bg_public.h" // entityState_s

#include "server/sv_local.h"

struct gentity_s;

// The game registers its tables: entities (base, count in use, stride), player states and actors.
void SV_LocateGameData(void* gentities, int numGEntities, int sizeofGEntity, playerState_s* gameClients,
                       int sizeofGameClient, actor_s* actors, int sizeofActor);
// And where each entity's state and shared part sit; the client and sentient pointers are registered
// again after it.
void SV_LocateGameEntityParts(int stateOffset, int sharedOffset);
entityShared_t* SV_GEntitySharedForSvEntity(const svEntity_s* ent);
entityState_s* SV_GEntityStateForSvEntity(const svEntity_s* ent);
// The state and shared part of a game entity of the registered table.
entityState_s* SV_GEntityState(gentity_s* ent);
entityShared_t* SV_GEntityShared(gentity_s* ent);
// The link record of an entity number, and of a game entity by the number in its state; a null entity or
// a number outside 0 to 1023 ends the level.
svEntity_s* SV_SvEntityForNum(int number);
svEntity_s* SV_SvEntityForGentity(gentity_s* ent);
// The game registers where a game entity keeps its client pointer (null for entities without a client).
void SV_LocateGameClients(int clientOffset);
// Whether the game entity of that number has a client (a player); false until the game registers them.
bool SV_GEntityHasClient(int number);
// The game registers where a game entity keeps its sentient pointer (null for entities without one).
void SV_LocateGameSentients(int sentientOffset);
// Whether the game entity of that number has a sentient; false until the game registers them.
bool SV_GEntityHasSentient(int number);
