// Script movers: brush models, models, origins and lights that level scripts move and turn. A move or a
// rotation is planned as up to three phases (accelerate, cruise, decelerate) of which the entity's
// trajectory holds the current one; the reached callback loads the next.
#pragma once

#include "game/g_local.h"

struct scr_entref_t;

void ScriptMover_SetupMove(trajectory_t* tr, const float* target, float totalTime, float accelTime,
                           float decelTime, float* current, float* speed, float* midTime, float* decelTimeOut,
                           float* pos1, float* pos2, float* pos3);
// The same with a velocity in place of the end point.
void ScriptMover_SetupMoveSpeed(trajectory_t* tr, const float* velocity, float totalTime, float accelTime,
                                float decelTime, float* current, float* speed, float* midTime,
                                float* decelTimeOut, float* pos1, float* pos2, float* pos3);
// Loads the phase after the one that has ended; true when the whole move is over.
bool ScriptMover_UpdateMove(trajectory_t* tr, float* current, float speed, float midTime, float decelTime,
                            const float* pos1, const float* pos2, const float* pos3);
// The reached callback of script movers and lights: "movedone" and "rotatedone" when a plan ends.
void Reached_ScriptMover(gentity_s* ent);
void ScriptMover_Move(gentity_s* ent, const float* target, float totalTime, float accelTime, float decelTime);
void ScriptMover_Rotate(gentity_s* ent, const float* targetAngles, float totalTime, float accelTime,
                        float decelTime);
void ScriptMover_RotateSpeed(gentity_s* ent, const float* angularVelocity, float totalTime, float accelTime,
                             float decelTime);
void ScriptMover_GravityMove(gentity_s* ent, const float* velocity, float time);
// Hands the entity to the client's physics with one more push at the contact point along the force.
void ScriptMover_SetupPhysicsLaunch(trajectory_t* pos, trajectory_t* apos, const float* contactPoint,
                                    const float* force);

// The set-up the three spawn functions share.
void InitScriptMover(gentity_s* ent);
// Reads the time parameters 1 to 3 of a move method, checked.
void ScriptEntCmdGetCommandTimes(float* totalTime, float* accelTime, float* decelTime);
// The script-mover method named exactly *pName (then pointing at the row's own name), or null.
void (*ScriptEnt_GetMethod(const char** pName))(scr_entref_t);
// The table's rows in their order (null past the end).
int ScriptEnt_GetMethodCount();
const char* ScriptEnt_GetMethodName(int index);
