// An actor's target entity.
#pragma once

struct actor_s;

// The target entity's current origin.
void Actor_GetTargetPosition(actor_s* self, float* vPosOut);
