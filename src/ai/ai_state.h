// The actor's behaviour-state stack and its animation script, as the script library drives them.
#pragma once

#include "ai/actor_local.h"

// A push is refused (false) when a superseding state is on the simulated stack.
bool Actor_PushState(actor_s* self, ai_state_t state);
// The simulated stack loses its top.
void Actor_PopState(actor_s* self);
// Ends the actor's animation script.
void Actor_KillAnimScript(actor_s* self);
// Both stacks at level 0 with AIS_EXPOSED, nothing queued.
void Actor_SetDefaultState(actor_s* self);
// Queues a replacement of the top state.
void Actor_SetState(actor_s* self, ai_state_t state);
// Replaces the whole stack with the state at once.
void Actor_ForceState(actor_s* self, ai_state_t state);
bool Actor_IsStateOnStack(const actor_s* self, ai_state_t state);
// Applies the queued state commands, calling the states' Start, Finish, Suspend and Resume.
void Actor_ThinkStateTransitions(actor_s* self);
