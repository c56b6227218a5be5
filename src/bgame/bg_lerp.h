// A player body's animated object and its legs and torso lerp frames, rebuilt from the entity state's
// animation numbers once a frame on each side.
#pragma once

#include "bgame/bg_animation.h"

// One frame of a player's body animation; localClientNum -1 on the server.
void BG_PlayerAnimation(int localClientNum, const entityState_s* es, clientInfo_t* ci);
// Switches the frame to newAnimation when it changed, and scales its playback to the ground speed.
void BG_RunLerpFrameRate(int localClientNum, clientInfo_t* ci, lerpFrame_t* lf, int newAnimation,
                         const entityState_s* es);
// Legs when lf is the record's legs frame, torso otherwise.
void BG_SetNewAnimation(int localClientNum, clientInfo_t* ci, lerpFrame_t* lf, int newAnimation,
                        const entityState_s* es);
// Forgets the frame's animation once the tree has dropped its weight to 0.
void BG_PlayerAnimation_VerifyAnim(XAnimTree_s* pAnimTree, lerpFrame_t* lf);
// Builds or rebuilds the animated object; bit i of attachIgnoreCollision frees attached model i of
// collision.
void BG_UpdatePlayerDObj(int localClientNum, DObj_s* obj, entityState_s* es, clientInfo_t* ci,
                         int attachIgnoreCollision);
