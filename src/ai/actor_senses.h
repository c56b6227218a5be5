// What the actor can see and shoot.
#pragma once

struct actor_s;
struct gentity_s;
struct sentient_s;

// The muzzle's position and (unless null) direction; false when the muzzle tag is missing.
bool Actor_GetMuzzleInfo(actor_s* self, float* origin, float* forward);
// Whether a shot from the muzzle reaches the target position.
bool Actor_CanShootFrom(actor_s* self, const float* vTarget, const float* vMuzzle);
// Whether the actor saw the sentient within the last iMaxLatency milliseconds.
bool Actor_CanSeeSentient(actor_s* self, sentient_s* sentient, int iMaxLatency);
bool Actor_CanSeeEntity(actor_s* self, const gentity_s* ent);
