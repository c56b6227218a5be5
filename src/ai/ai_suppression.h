// Suppression: bullet lines that pass close to an actor fill its suppression meter and leave, per shooter,
// a vertical plane the actor should not cross; friendly lines only block movement. Lines decay, and
// scripts hear when suppression starts and ends and when a bullet whizzes by.
#pragma once

struct actor_s;
struct sentient_s;
struct ai_suppression_t;

void Actor_AddSuppressionLine(actor_s* self, sentient_s* shooter, const float* start, const float* end);
ai_suppression_t* Actor_PickNewSuppressantEntry(actor_s* self, sentient_s* shooter);
bool Actor_NearCoverNode(actor_s* self);
void Actor_BulletWhizbyNotify(actor_s* self, sentient_s* shooter);
void Actor_DecaySuppressionLines(actor_s* self);
void Actor_DissociateSuppressor(actor_s* self, sentient_s* shooter);
bool Actor_IsSuppressedInAnyway(const actor_s* self);
bool Actor_IsSuppressed(const actor_s* self);
bool Actor_IsMoveSuppressed(const actor_s* self);
bool Actor_IsSuppressionWaiting(const actor_s* self);
// The planes of the entries in use (every entry, or the movement-only ones), in entry order; their number.
int Actor_GetSuppressionPlanes(const actor_s* self, float (*normals)[2], float* dists);
int Actor_GetMoveOnlySuppressionPlanes(const actor_s* self, float (*normals)[2], float* dists);
