// What the server loop keeps for the collision model: the link record of every entity number and the
// game's entity table, through which a link record finds its game entity.
#pragma once

#include "collision/cm_world.h"

#include "bgame/bg_public.h" // entityState_s

// server_t::state while the server runs its game.
constexpr int SS_GAME = 2;

struct server_t
{
    int state;
    svEntity_s svEntities[CM_SV_ENTITY_COUNT]; // an entity's number is its position
    uint8_t* gentities;
    int gentitySize;
    int gentityStateOffset;    // where entityState_s sits in a game entity
    int gentitySharedOffset;   // where entityShared_t sits in a game entity
    int gentityClientOffset;   // where the client pointer sits in a game entity, plus 1; 0: none registered
    int gentitySentientOffset; // where the sentient pointer sits in a game entity, plus 1; 0: none registered
};

extern server_t sv;

struct gentity_s;

// The game registers its entity table: base, stride and where each entity's state and shared part sit.
// The client and sentient pointers are registered again after it.
void SV_LocateGameData(void* gentities, int gentitySize, int stateOffset, int sharedOffset);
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
