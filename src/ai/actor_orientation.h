// Where an actor faces: the code and script orientation requests, the body and look turning, and the
// head look-at.
#pragma once

#include "ai/actor_local.h"
#include "ai/ai_actor_orient.h"

// ---- orientation requests and turning --------------------------------------------------------------
void Actor_SetDesiredLookAngles(ai_orient_t* orient, float pitch, float yaw);
// Look pitch and yaw, and body yaw = yaw.
void Actor_SetDesiredAngles(ai_orient_t* orient, float pitch, float yaw);
void Actor_FaceVector(ai_orient_t* orient, const float* dir);
void Actor_SetOrientMode(actor_s* self, ai_orient_mode_t eMode);
void Actor_ClearScriptOrient(actor_s* self);
void Actor_DecideOrientation(actor_s* self);
void Actor_FaceMotion(actor_s* self, ai_orient_t* orient);
void Actor_FaceEnemy(actor_s* self, ai_orient_t* orient);
void Actor_FaceEnemyOrMotion(actor_s* self, ai_orient_t* orient);
void Actor_FaceEnemyOrMotionSidestep(actor_s* self, ai_orient_t* orient);
void Actor_FaceLikelyEnemyPath(actor_s* self, ai_orient_t* orient);
// True when anglesToLikelyEnemyPath is valid.
int Actor_GetAnglesToLikelyEnemyPath(actor_s* self);
void Actor_SetAnglesToLikelyEnemyPath(actor_s* self);
void Actor_SetLookAngles(actor_s* self, float pitch, float yaw);
void Actor_SetBodyAngle(actor_s* self, float yaw);
// The animation turned the actor by these angles.
void Actor_ChangeAngles(actor_s* self, float pitchDelta, float yawDelta);
void Actor_UpdateLookAngles(actor_s* self);
void Actor_UpdateBodyAngle(actor_s* self);

// ---- head look-at ------------------------------------------------------------------------------------
void Actor_InitLookAt(actor_s* self);
void Actor_SetLookAtAnimNodes(actor_s* self, unsigned short animStraight, unsigned short animLeft,
                              unsigned short animRight);
void Actor_SetLookAt(actor_s* self, const float* vPosition, float fTurnAccel);
void Actor_StopLookAt(actor_s* self, float fTurnAccel);
// blendTime in seconds; 0 makes the limits jump.
void Actor_SetLookAtYawLimits(actor_s* self, float animYawLimit, float yawLimit, float blendTime);
float Actor_CurrentLookAtAnimYawMax(actor_s* self);
float Actor_CurrentLookAtYawMax(actor_s* self);
// The actor's orientation and head look-at as the rest of the actor code calls them.
#pragma once

struct actor_s;
struct ai_orient_t;

void Actor_SetDesiredAngles(ai_orient_t* pOrient, float fPitch, float fYaw);
void Actor_SetLookAngles(actor_s* self, float fPitch, float fYaw);
void Actor_ClearScriptOrient(actor_s* self);
void Actor_InitLookAt(actor_s* self);
void Actor_UpdateLookAt(actor_s* self);
