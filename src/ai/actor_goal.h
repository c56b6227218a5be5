// An actor's goals, the paths to them and what happens at a path's end.
#pragma once

struct actor_s;
struct pathnode_t;

// Within 80 units in height and 30 horizontally.
bool Actor_PointNear(const float* vPoint, const float* vGoalPos);
// Within 80 units in height and 15 horizontally of the node's origin.
bool Actor_PointNearNode(const float* vPoint, const pathnode_t* node);
// Within 80 units in height and dist horizontally.
bool Actor_PointNearPoint(const float* vPoint, const float* vGoalPos, float dist);
// Recomputes the current path to its old final goal.
void Actor_RecalcPath(actor_s* self);
void Actor_PathEndActions(actor_s* self);
