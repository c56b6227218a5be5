// What the actor fields and the actor spawners ask of the actor pool, goals and senses until those are
// built.
#pragma once

#include "ai/actor_local.h"

// The script names of the species ("human", "dog"), as canonical strings, indexed by species.
extern const unsigned short* const g_AISpeciesNames[MAX_AI_SPECIES];
// 1 when the start position is inside solid (the origin then stays raised by one unit).
int Actor_droptofloor(gentity_s* ent);
void Actor_FinishSpawning(actor_s* self);
void Actor_InitAnimScript(actor_s* self);
void Actor_SetGoalRadius(actor_goal_s* goal, float radius);
void Actor_SetGoalHeight(actor_goal_s* goal, float height);
void Actor_UpdateSight(actor_s* self);
void Actor_UpdateThreat(actor_s* self);
