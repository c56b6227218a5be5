// The pain state, pushed by damage, plays the pain anim script to its end and tells the team once; the
// death state plays the death anim script, releases the actor's claims after a short delay and hands the
// actor to the corpse queue.
#pragma once

#include "ai/ai_state.h"

bool Actor_InPain(actor_s* self);
bool Actor_Pain_Start(actor_s* self, ai_state_t ePrevState);
void Actor_Pain_Finish(actor_s* self, ai_state_t eNextState);
actor_think_result_t Actor_Pain_Think(actor_s* self);

bool Actor_Death_Start(actor_s* self, ai_state_t ePrevState);
actor_think_result_t Actor_Death_Think(actor_s* self);
// Runs once per death: tells the team, drops a grenade still in hand, takes the sentient out of play.
void Actor_Death_Cleanup(actor_s* self);
