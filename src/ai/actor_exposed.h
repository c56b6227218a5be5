// The exposed state: the actor stands or moves in the open, fights from where it is, walks or runs to its
// goal without an enemy, moves to reacquire an enemy it lost and reels when flash-banged; each think first
// hands over to a more urgent state (grenade response, bad-place flight, turret).
#pragma once

#include "ai/ai_state.h"

struct pathnode_t;

constexpr float ACTOR_EYE_OFFSET = 64.0f;

// ---- state handlers (human row; the touch serves the dog too) ------------------------------------------
bool Actor_Exposed_Start(actor_s* self, ai_state_t ePrevState);
void Actor_Exposed_Finish(actor_s* self, ai_state_t eNextState);
bool Actor_Exposed_Resume(actor_s* self, ai_state_t ePrevState);
actor_think_result_t Actor_Exposed_Think(actor_s* self);
void Actor_Exposed_Touch(actor_s* self, gentity_s* pOther);

// ---- the think's steps ---------------------------------------------------------------------------------
void Actor_Exposed_DecideSubState(actor_s* self);
void Actor_Exposed_Combat(actor_s* self);
void Actor_Exposed_CheckLockGoal(actor_s* self);
void Actor_Exposed_NonCombat_Think(actor_s* self);
bool Actor_Exposed_CheckStopMovingAndStartCombat(actor_s* self);
void Actor_Exposed_MoveToGoal_Move(actor_s* self);
void Actor_Exposed_Reacquire_Move(actor_s* self);
void Actor_Exposed_FlashBanged(actor_s* self);
bool Actor_Exposed_IsShortMove(actor_s* self);

// ---- reacquiring a lost enemy (driven by the anim scripts); each does nothing, or fails, unless the actor
// has a target entity and is in the exposed state ---------------------------------------------------------
void Actor_Exposed_FindReacquireNode(actor_s* self);
// The candidates are handed out from the last to the first.
pathnode_t* Actor_Exposed_GetReacquireNode(actor_s* self);
bool Actor_Exposed_UseReacquireNode(actor_s* self, pathnode_t* node);
bool Actor_Exposed_ReacquireStepMove(actor_s* self, float fDist);
void Actor_Exposed_FindReacquireDirectPath(actor_s* self, bool ignoreSuppression);
void Actor_Exposed_FindReacquireProximatePath(actor_s* self, bool ignoreSuppression);
bool Actor_Exposed_StartReacquireMove(actor_s* self);
