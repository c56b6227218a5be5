// Guidance and attractors as the missile flight calls them.
#pragma once

struct gentity_s;

void GuidedMissileSteering(gentity_s* ent);
bool MissileIsReadyForSteering(gentity_s* ent);
void Missile_ApplyAttractorsRepulsors(gentity_s* missile);
