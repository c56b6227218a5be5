// A third-person player body's angles: the legs and torso swing after the view, and the bone controllers
// of spine, neck, head and pelvis share the rest of the difference; leaning rolls and shifts the body.
#pragma once

#include "bgame/bg_animation.h"

// ORDER: the six angle triples of controller_info_t.
extern const char* const controller_names[NUM_ANIM_CONTROLLERS];

// Swings angle toward destination by the side's frame time: it starts once the difference passes
// swingTolerance and goes on until it arrives; it never lags by more than clampTolerance.
void BG_SwingAngles(float destination, float swingTolerance, float clampTolerance, float speed, float* angle,
                    int* swinging);
void BG_PlayerAngles(const entityState_s* es, clientInfo_t* ci);
void BG_Player_DoControllersInternal(const entityState_s* es, const clientInfo_t* ci,
                                     controller_info_t* info);
// Each component moves toward its goal by at most maxAngleChange, without wrapping.
void BG_LerpAngles(float* goal, float maxAngleChange, float* current);
// A straight move of at most maxDist toward the goal.
void BG_LerpOffset(float* goal, float maxDist, float* current);
// Eases the record's controllers toward this frame's targets over frametime (ms).
void BG_Player_DoControllersSetup(const entityState_s* es, clientInfo_t* ci, int frametime);
