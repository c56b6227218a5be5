// The actor's targets, moves and states as the navigation code asks them.
#pragma once

#include "ai/actor_local.h"

gentity_s* Actor_GetTargetEntity(actor_s* self);
sentient_s* Actor_GetTargetSentient(actor_s* self);
bool Actor_EnemyInPathFightDist(actor_s* self, sentient_s* enemy);
gentity_s* Actor_IsKnownEnemyInRegion(actor_s* self, gentity_s* volume, const float* position, float radius);
void Actor_ClearPileUp(actor_s* self);
bool Actor_IsMoving(actor_s* self);
void Actor_SetState(actor_s* self, ai_state_t state);
void Actor_SetSubState(actor_s* self, ai_substate_t substate);
