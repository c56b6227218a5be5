// What the server game asks of the actors outside the AI code: their body orientation and their paths.
#pragma once

struct actor_s;
struct ai_orient_t;

// Sets the orientation's desired body yaw, brought into [0, 360).
void Actor_SetDesiredBodyAngle(ai_orient_t* orient, float yaw);
// Forgets the actor's path, so that it is planned again.
void Actor_ClearPath(actor_s* actor);
// Forgets the cover-arrival request and the anim script's run-to override.
void Actor_ClearArrivalPos(actor_s* self);

struct gentity_s;
// The orientation's desired look pitch and yaw and its body yaw, brought into [0, 360).
void Actor_SetDesiredAngles(ai_orient_t* orient, float pitch, float yaw);
// The actor looks along pitch and yaw at once.
void Actor_SetLookAngles(actor_s* self, float pitch, float yaw);
// The orientation's desired angles face along the vector.
void Actor_FaceVector(ai_orient_t* orient, const float* dir);
// The script orientation is no longer in force.
void Actor_ClearScriptOrient(actor_s* self);
// The body turns to the yaw at once.
void Actor_SetBodyAngle(actor_s* self, float yaw);
// The head look-at: its three animations, its target, its yaw limits and its end.
void Actor_SetLookAtAnimNodes(actor_s* self, unsigned int animStraight, unsigned int animLeft,
                              unsigned int animRight);
void Actor_SetLookAt(actor_s* self, const float* vPosition, float fTurnAccel);
void Actor_SetLookAtYawLimits(actor_s* self, float fAnimYawLimit, float fYawLimit, float fBlendTime);
void Actor_StopLookAt(actor_s* self, float fBlendTime);
// Fills anglesToLikelyEnemyPath; false when no likely enemy path is known.
bool Actor_GetAnglesToLikelyEnemyPath(actor_s* self);
