// What the server game asks of the actors outside the AI code: their body orientation and their paths.
#pragma once

struct actor_s;
struct ai_orient_t;

// Sets the orientation's desired body yaw, brought into [0, 360).
void Actor_SetDesiredBodyAngle(ai_orient_t* orient, float yaw);
// Forgets the actor's path, so that it is planned again.
void Actor_ClearPath(actor_s* actor);
// Forgets the cover-arrival request and the anim script's run-to override.
void Actor_ClearArrivalPos(actor_s* self);
