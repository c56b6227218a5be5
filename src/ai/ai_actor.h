// What the server game asks of the actors: their state, eye updates, the body box and lying on the
// ground.
#pragma once

struct actor_s;

// The actor body box.
extern const float actorMins[3];
extern const float actorMaxs[3];

bool Actor_InScriptedState(const actor_s* self);
bool Actor_IsDoingCover(const actor_s* self);
// Refreshes the actor's cached eye position; eyeInfo.time becomes the level time.
void Actor_UpdateEyeInformation(actor_s* self);
// Body pitch and roll (degrees) for lying at point facing yaw; heightOut may be null.
void Actor_GetBodyPlantAngles(int entnum, int contentMask, const float* point, float yaw, float* pitch,
                              float* roll, float* heightOut);

struct gentity_s;
// Whether the actor stands at the path node it has claimed.
bool Actor_AtClaimNode(actor_s* self);
// Delivers a point event to the actors of the teams in teamFlags (bit 1 << team) within the squared
// radius (0: the event's default).
void Actor_BroadcastPointEvent(gentity_s* originator, int event, int teamFlags, const float* origin,
                               float radiusSqrd);
// Runs a turret that the player uses.
void turret_think_client(gentity_s* turret);
// The part of damage the actor refuses to die from.
int Actor_CheckDeathAllowed(actor_s* self, int damage);
void Actor_GetEyePosition(actor_s* self, float* eyePos);
void Actor_GetEyeDirection(actor_s* self, float* dir);
