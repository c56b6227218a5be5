// How human actors answer a live grenade near them: throw it back, run from it, take cover, lie low or keep
// fighting where it cannot hurt them. A ping puts the grenade in the actor's pGrenade handle, the exposed
// and turret states then switch to the grenade response state, bounces make the actors reconsider and an
// explosion releases every reference to the grenade.
#pragma once

#include "ai/ai_state.h"

enum ActorGrenadeReevaluateMode
{
    ACTOR_GRENADE_REEVALUATE_BOUNCE = 0,
    ACTOR_GRENADE_REEVALUATE_ACQUIRE = 1,
};

// ---- events and missile hooks --------------------------------------------------------------------------
void Actor_GrenadePing(actor_s* self, gentity_s* grenade);
void Actor_GrenadeBounced(gentity_s* grenade, gentity_s* hitEnt);
void Actor_DissociateGrenade(gentity_s* grenade);

// ---- decisions -----------------------------------------------------------------------------------------
bool Actor_IsAwareOfGrenade(actor_s* self);
bool Actor_Grenade_ShouldIgnore(actor_s* self, gentity_s* grenade);
void Actor_Grenade_DecideResponse(actor_s* self);
// 1 when the response was abandoned and the state left.
int Actor_Grenade_ReevaluateResponse(actor_s* self, ActorGrenadeReevaluateMode mode);
int Actor_Grenade_AttemptReturn(actor_s* self);
int Actor_Grenade_AttemptReturnTo(actor_s* self, const float* vFrom, const float* vEnemyPos, float* vPosOut,
                                  float* vVelOut);
void Actor_Grenade_GetPickupPos(actor_s* self, const float* vEnemyPos, float* vPickupPos);
void Actor_Grenade_AttemptEscape(actor_s* self, int bForceAbortPath);
// The plane distance; without a target entity the normal is zero (no plane) and the distance 0.
float Actor_Grenade_EscapePlane(actor_s* self, float* normal);

// ---- holding -------------------------------------------------------------------------------------------
void Actor_Grenade_Attach(actor_s* self);
void Actor_Grenade_Detach(actor_s* self);
void Actor_Grenade_DropIfHeld(actor_s* self);
int Actor_Grenade_InActorHands(gentity_s* grenade);

// ---- state handlers (human row; touch and pain are the generic ones) ----------------------------------
bool Actor_Grenade_Start(actor_s* self, ai_state_t ePrevState);
void Actor_Grenade_Finish(actor_s* self, ai_state_t eNextState);
void Actor_Grenade_Suspend(actor_s* self, ai_state_t eNextState);
bool Actor_Grenade_Resume(actor_s* self, ai_state_t ePrevState);
actor_think_result_t Actor_Grenade_Think(actor_s* self);

// ---- sub-behaviours ------------------------------------------------------------------------------------
actor_think_result_t Actor_Grenade_Flee(actor_s* self);
actor_think_result_t Actor_Grenade_TakeCover(actor_s* self);
actor_think_result_t Actor_Grenade_Cower(actor_s* self);
actor_think_result_t Actor_Grenade_Combat(actor_s* self);
actor_think_result_t Actor_Grenade_CoverAttack(actor_s* self);
actor_think_result_t Actor_Grenade_Acquire(actor_s* self);
actor_think_result_t Actor_Grenade_ThrowBack(actor_s* self);
