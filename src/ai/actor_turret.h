// An actor manning a turret: taking and leaving the gun, and the handlers of its turret state.
#pragma once

#include "ai/actor_local.h"
#include "game/g_local.h" // hitLocation_t

// Assigns the turret when the actor may use it (true); else the actor has none (false).
bool Actor_UseTurret(actor_s* self, gentity_s* turret);
// Takes the actor off its turret and drops the assignment.
void Actor_StopUseTurret(actor_s* self);
// The actor has a turret and holds it.
bool Actor_IsUsingTurret(actor_s* self);
void Actor_DetachTurret(actor_s* self);

bool Actor_Turret_Start(actor_s* self, ai_state_t ePrevState);
void Actor_Turret_Finish(actor_s* self, ai_state_t eNextState);
void Actor_Turret_Suspend(actor_s* self, ai_state_t eNextState);
actor_think_result_t Actor_Turret_Think(actor_s* self);
void Actor_Turret_Touch(actor_s* self, gentity_s* pOther);
void Actor_Turret_Pain(actor_s* self, gentity_s* pAttacker, int iDamage, const float* vPoint, int iMod,
                       const float* vDir, hitLocation_t hitLoc);
// Places the actor behind the gun; the last step of the think.
actor_think_result_t Actor_Turret_PostThink(actor_s* self);
