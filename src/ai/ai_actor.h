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
