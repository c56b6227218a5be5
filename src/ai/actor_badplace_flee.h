// Actors leaving the bad places announced around them.
#pragma once

#include "ai/actor_local.h"

struct pathsort_t;
struct pathnode_t;

constexpr int MAX_BADPLACE_FLEE_NODES = 256;

// An announcement heard with the actor's awareness: type becomes its bad-place status when it reacts.
void Actor_Badplace_Ping(actor_s* self, float awareness, int type);
// Actors fleeing a place that no longer holds them stop fleeing.
void Actor_BadPlace_UpdateFleeingActors();
bool Actor_BadPlace_HasPotentialNodeDuplicates(pathsort_t* list, int count, pathnode_t* node);
// The claimable nodes outside every bad place within radius, nearest first (cover counts as 10% nearer);
// potentialNodes holds MAX_BADPLACE_FLEE_NODES entries.
int Actor_BadPlace_FindSafeNodeOutsideBadPlace(actor_s* self, pathsort_t* potentialNodes, float radius);
pathnode_t* Actor_BadPlace_FindSafeNodeAlongPath(actor_s* self);
bool Actor_BadPlace_AttemptEscape(actor_s* self);

bool Actor_BadPlace_Flee_Start(actor_s* self, ai_state_t ePrevState);
void Actor_BadPlace_Flee_Finish(actor_s* self, ai_state_t eNextState);
actor_think_result_t Actor_BadPlace_Flee_Think(actor_s* self);
