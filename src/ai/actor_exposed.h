// The exposed state's reacquire moves, as the scripts drive them.
#pragma once

struct actor_s;
struct pathnode_t;

void Actor_Exposed_FindReacquireNode(actor_s* self);
pathnode_t* Actor_Exposed_GetReacquireNode(actor_s* self);
bool Actor_Exposed_UseReacquireNode(actor_s* self, pathnode_t* node);
bool Actor_Exposed_ReacquireStepMove(actor_s* self, float fDist);
void Actor_Exposed_FindReacquireDirectPath(actor_s* self, bool ignoreSuppression);
void Actor_Exposed_FindReacquireProximatePath(actor_s* self, bool ignoreSuppression);
bool Actor_Exposed_StartReacquireMove(actor_s* self);
// Whether a reacquire path was prepared: no path points, or the path trim record is set.
bool Actor_MayReacquireMove(actor_s* self);
// Trims the path to the first point from which the target's look position is seen.
bool Actor_TrimPathToAttack(actor_s* self);
