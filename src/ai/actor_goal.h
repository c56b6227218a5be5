// The actor's goals as the script methods and the teleport read and change them.
#pragma once

struct actor_s;
struct pathnode_t;

// The actor no longer has to hold on to its claimed node.
void Actor_ClearKeepClaimedNode(actor_s* self);
// Whether the actor must hold on to its claimed node.
bool Actor_KeepClaimedNode(actor_s* self);
// Whether the point lies within 80 units in height and 15 horizontally of the node's origin.
bool Actor_PointNearNode(const float* point, const pathnode_t* node);
// Derives the code goal from the script goal and its entity.
void Actor_UpdateGoalPos(actor_s* self);
