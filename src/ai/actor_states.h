// The functions of the actor behaviour states that fill the per-species state tables.
#pragma once

#include "ai/actor_local.h"

// Gives the state machine one set of signatures, so a state can be entered, left and run through
// its table row. The nine named states each bring a Start and a Think; the other hooks are
// declared where a state has one of its own, and the Generic set offers a Finish, Suspend, Resume,
// Touch and Pain to share. Start and Resume are told the state the actor comes from, Finish and
// Suspend the state it goes to.
bool Actor_Exposed_Start(actor_s* self, ai_state_t ePrevState);
void Actor_Exposed_Finish(actor_s* self, ai_state_t eNextState);
bool Actor_Exposed_Resume(actor_s* self, ai_state_t ePrevState);
actor_think_result_t Actor_Exposed_Think(actor_s* self);
void Actor_Exposed_Touch(actor_s* self, gentity_s* pOther);

// Start can refuse by returning false, as the turret's does, so its result has to be checked
// before the state counts as entered.
bool Actor_Turret_Start(actor_s* self, ai_state_t ePrevState);
void Actor_Turret_Finish(actor_s* self, ai_state_t eNextState);
void Actor_Turret_Suspend(actor_s* self, ai_state_t eNextState);
actor_think_result_t Actor_Turret_Think(actor_s* self);
void Actor_Turret_Touch(actor_s* self, gentity_s* pOther);
void Actor_Turret_Pain(actor_s* self, gentity_s* pAttacker, int iDamage, const float* vPoint, int iMod,
                       const float* vDir, hitLocation_t hitLoc);

bool Actor_Grenade_Start(actor_s* self, ai_state_t ePrevState);
void Actor_Grenade_Finish(actor_s* self, ai_state_t eNextState);
void Actor_Grenade_Suspend(actor_s* self, ai_state_t eNextState);
bool Actor_Grenade_Resume(actor_s* self, ai_state_t ePrevState);
actor_think_result_t Actor_Grenade_Think(actor_s* self);

bool Actor_BadPlace_Flee_Start(actor_s* self, ai_state_t ePrevState);
void Actor_BadPlace_Flee_Finish(actor_s* self, ai_state_t eNextState);
actor_think_result_t Actor_BadPlace_Flee_Think(actor_s* self);

bool Actor_CoverArrival_Start(actor_s* self, ai_state_t ePrevState);
bool Actor_CoverArrival_Resume(actor_s* self, ai_state_t ePrevState);
actor_think_result_t Actor_CoverArrival_Think(actor_s* self);

bool Actor_Death_Start(actor_s* self, ai_state_t ePrevState);
actor_think_result_t Actor_Death_Think(actor_s* self);

bool Actor_Pain_Start(actor_s* self, ai_state_t ePrevState);
void Actor_Pain_Finish(actor_s* self, ai_state_t eNextState);
actor_think_result_t Actor_Pain_Think(actor_s* self);

bool Actor_Negotiation_Start(actor_s* self, ai_state_t ePrevState);
actor_think_result_t Actor_Negotiation_Think(actor_s* self);

bool Actor_Dog_Exposed_Start(actor_s* self, ai_state_t ePrevState);
void Actor_Dog_Exposed_Finish(actor_s* self, ai_state_t eNextState);
void Actor_Dog_Exposed_Suspend(actor_s* self, ai_state_t eNextState);
actor_think_result_t Actor_Dog_Exposed_Think(actor_s* self);

// This set has no Start and no Think: a state that uses these handlers still needs both of its
// own.
void Actor_Generic_Finish(actor_s* self, ai_state_t eNextState);
void Actor_Generic_Suspend(actor_s* self, ai_state_t eNextState);
bool Actor_Generic_Resume(actor_s* self, ai_state_t ePrevState);
void Actor_Generic_Touch(actor_s* self, gentity_s* pOther);
void Actor_Generic_Pain(actor_s* self, gentity_s* pAttacker, int iDamage, const float* vPoint, int iMod,
                        const float* vDir, hitLocation_t hitLoc);
