// The server's animated objects as the shared player animation creates and finds them, the level's
// fixed anim trees of actors, corpses and the player, the immediate animation update of an entity, the
// per-frame IK culling of actors and the budget of actor eye updates.
#pragma once

#include <cstdint>

struct DObj_s;
struct DObjModel_s;
struct XAnimTree_s;
struct clientInfo_t;
struct gentity_s;

// The last two arguments of these callbacks are the client's; the server has no local clients.
void G_CreateDObj(DObjModel_s* dobjModels, uint16_t numModels, XAnimTree_s* tree, int handle,
                  int localClientNum, clientInfo_t* ci);
DObj_s* G_GetDObj(int handle, int localClientNum);
void G_SafeDObjFree(int handle, int localClientNum);
// Animation memory of the level, freed with the low hunk.
void* Hunk_AllocXAnimServer(int size);
void* Hunk_AllocActorXAnimServer(int size);

void G_LoadAnimTreeInstances();
void G_FreeAnimTreeInstances();
// Advances the entity's animation now, running the scripts its notetracks wake, until none fire.
void G_XAnimUpdateEnt(gentity_s* ent);
// Sets or clears the IK-culled bit of an actor's eFlags; other entities are left alone.
void G_UpdateIKCulling(gentity_s* ent);
// Refreshes the eye position of the actors that most need it, at most ai_eyeinfo_max_updates a frame.
void G_UpdateEyeInfos();
