// The actor's enemies and threats, as the scripts set and ask them.
#pragma once

struct actor_s;
struct gentity_s;
struct potential_threat_t;

void Actor_FlagEnemyUnattackable(actor_s* self);
// Enabled, facing (cos yaw, sin yaw); yaw in degrees.
void Actor_SetPotentialThreat(potential_threat_t* threat, float yaw);
void Actor_ClearPotentialThreat(potential_threat_t* threat);
// The entity of a sentient of another team whose position the actor has known within the last 10 seconds
// and that touches the volume (when given) or lies within radius of the position; null when none.
gentity_s* Actor_IsKnownEnemyInRegion(actor_s* self, gentity_s* volume, const float* position, float radius);
