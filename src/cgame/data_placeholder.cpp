// The debug camera's placement, with the least behaviour until the client game's cameras are built: the
// debug camera is never on, so nothing is taken.
#include "cgame/cg_debug_camera.h"

void CG_SetDebugOrigin(const float* origin) {}
void CG_SetDebugAngles(const float* angles) {}
