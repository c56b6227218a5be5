// The dog's exposed state: it runs at its enemy, takes one of four melee attack spots around it (shared
// with the other attackers through the enemy's sentient) and attacks once the enemy is within reach;
// without an enemy it follows its goal. Its body pitch follows the ground while it is not attacking.
#pragma once

#include "ai/ai_state.h"

// Unit offsets of the four attack spots around an enemy: front, left, back, right.
extern const float meleeAttackOffsets[4][2];

bool Actor_Dog_Exposed_Start(actor_s* self, ai_state_t ePrevState);
void Actor_Dog_Exposed_Finish(actor_s* self, ai_state_t eNextState);
void Actor_Dog_Exposed_Suspend(actor_s* self, ai_state_t eNextState);
actor_think_result_t Actor_Dog_Exposed_Think(actor_s* self);

void Actor_Dog_Attack(actor_s* self);
// Where the dog aims at the enemy (led when the enemy is a moving player), and the reach it attacks from.
float Actor_Dog_GetEnemyPos(actor_s* self, gentity_s* enemy, float* vEnemyPos);
bool Actor_Dog_IsEnemyInAttackRange(actor_s* self, gentity_s* enemy, int* goalPosSet);
bool Actor_SetMeleeAttackSpot(actor_s* self, const float* vEnemyPos, float* vAttackPos);
void Actor_UpdateMeleeGoalPos(actor_s* self, const float* vPos);
void Actor_FindPathToGoalNearestNode(actor_s* self);
