// The client game's free-move debug camera, as scripts place it.
#pragma once

// Taken only while the debug camera is on.
void CG_SetDebugOrigin(const float* origin);
void CG_SetDebugAngles(const float* angles);
