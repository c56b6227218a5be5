// The actor's behaviour-state stack and its animation script, as the script library drives them.
#pragma once

#include "ai/actor_local.h"

// A push is refused (false) when a superseding state is on the simulated stack.
bool Actor_PushState(actor_s* self, ai_state_t state);
// The simulated stack loses its top.
void Actor_PopState(actor_s* self);
// Ends the actor's animation script.
void Actor_KillAnimScript(actor_s* self);
// Replaces the sub-state of the current state.
void Actor_SetSubState(actor_s* self, ai_substate_t state);
