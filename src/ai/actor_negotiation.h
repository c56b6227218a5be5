// The negotiation state: the actor plays the animation of an obstacle-negotiation link and resumes its
// path on the far side.
#pragma once

#include "ai/actor_local.h"

bool Actor_Negotiation_Start(actor_s* self, ai_state_t previous);
// True when the state ended this think.
bool Actor_Negotiation_Think(actor_s* self);
