// What the actor's suppression tells the scripts and its moves.
#pragma once

struct actor_s;

bool Actor_IsSuppressionWaiting(actor_s* self);
bool Actor_IsSuppressed(actor_s* self);
bool Actor_IsMoveSuppressed(actor_s* self);
// Writes the 2D normals and distances of the suppression planes that block movement only; their count.
int Actor_GetMoveOnlySuppressionPlanes(actor_s* self, float (*normals)[2], float* dists);
