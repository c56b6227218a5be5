// The actor body's movement as the rest of the actor code calls it: physics set-up and upkeep, pile-ups,
// the move step from the animation, collisions with close entities, prone upkeep and move history.
#pragma once

struct actor_s;
struct actor_physics_t;

void Actor_InitMove(actor_s* self);
void Actor_UpdatePileUp(actor_s* self);
void Actor_ClearPileUp(actor_s* self);
// Bookkeeping after the entity moved.
void Actor_PostPhysics(actor_physics_t* pPhys);
void Actor_UpdateOriginAndAngles(actor_s* self);
void Actor_CheckCollisions(actor_s* self);
void Actor_UpdateProneInformation(actor_s* self, int bDoProneCheck);
void Actor_ClearMoveHistory(actor_s* self);
// Finds the closest entity in the actor's way (the player push).
void Actor_UpdateCloseEnt(actor_s* self);
