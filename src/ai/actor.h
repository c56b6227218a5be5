// The actor's targets, moves and states as the navigation code asks them.
#pragma once

#include "ai/actor_local.h"

gentity_s* Actor_GetTargetEntity(actor_s* self);
// The target's eye position when it is a sentient, else its centroid.
void Actor_GetTargetLookPosition(actor_s* self, float* position);
sentient_s* Actor_GetTargetSentient(actor_s* self);
bool Actor_EnemyInPathFightDist(actor_s* self, sentient_s* enemy);
gentity_s* Actor_IsKnownEnemyInRegion(actor_s* self, gentity_s* volume, const float* position, float radius);
void Actor_ClearPileUp(actor_s* self);
bool Actor_IsMoving(actor_s* self);
void Actor_SetState(actor_s* self, ai_state_t state);
void Actor_SetSubState(actor_s* self, ai_substate_t substate);

void Actor_SetOrientMode(actor_s* self, ai_orient_mode_t eOrientMode);
// The kind of script a caller starts (0 for most); it does not change what the switch does.
enum scriptAnimAIFunctionTypes_t : int;
void Actor_SetAnimScript(actor_s* self, scr_animscript_t* pAnimScriptFunc, unsigned char moveMode,
                         ai_animmode_t animMode, scriptAnimAIFunctionTypes_t functionType);
scr_animscript_t* Actor_GetStopAnim(actor_s* self);
void Actor_PreThink(actor_s* self);
void Actor_UpdateOriginAndAngles(actor_s* self);
