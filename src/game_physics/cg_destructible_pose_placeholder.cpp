// The destructibles' shared client poses with the least behaviour until they are built: none is ever
// handed out, so none is freed.
#include "game_physics/destructible.h"

void CG_FreeDestructiblePose(unsigned char) {}
