// What the turret entities ask of aiming and of the actors' turret state until those are built.
#pragma once

struct actor_s;
struct gentity_s;
struct sentient_s;

// Turns the gun towards the desired pitch and yaw; true when it got there.
bool turret_UpdateTargetAngles(gentity_s* self, const float* desiredAngles, int bManned);
bool turret_CanTargetSentient(gentity_s* self, sentient_s* sentient, float* targetPosition,
                              float* muzzlePosition, float* localAngles);
// Whether the line from start to end is blocked for a turret's shot, ignoring the two entities.
bool turret_SightTrace(const float* start, const float* end, int passEnt1, int passEnt2);
// Takes the actor off its turret.
void Actor_StopUseTurret(actor_s* self);
