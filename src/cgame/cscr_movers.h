// The trajectories that the client script movers and rotations set up.
#pragma once

#include "cgame/cg_local.h"

// Reads the total, accel and decel times (seconds) of a move from arguments 1 to 3; false after raising
// the script error for times that cannot run.
bool CScrCmdGetCommandTimes(float* total, float* accel, float* decel);
// The first phase of a move from current to target (durations cut to whole milliseconds); current comes
// back as the trajectory's value at the shared simulation time.
void CScriptMover_SetupMove(trajectory_t* tr, const float* target, float total, float accel, float decel,
                            float* current);
// The first phase of a turn at a velocity (units per second per axis).
void CScriptMover_SetupMoveSpeed(trajectory_t* tr, const float* velocity, float total, float accel,
                                 float decel, float* current);
void CScriptMover_Move(centity_s* cent, const float* target, float total, float accel, float decel);
void CScriptMover_Rotate(centity_s* cent, const float* target, float total, float accel, float decel);
void CScriptMover_RotateSpeed(centity_s* cent, const float* velocity, float total, float accel, float decel);
