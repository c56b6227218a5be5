// The actor's side of its animation tree: goal weights, the prone pitch blend and one frame of predicted
// animation.
#pragma once

#include "ai/actor.h"

struct actor_s;
struct DObj_s;
struct XAnimTree_s;

void Actor_UpdateProneInformation(actor_s* self, int bDoProneCheck);
// One frame of turning and animation-driven movement.
void Actor_PredictOriginAndAngles(actor_s* self);
// Advances the entity's server animation by one frame (the script's integer parameter 0 is the notify
// switch) and pushes the result.
void Actor_PredictAnim(actor_s* self);
