// Destructible poses with the least behaviour until they are built: none exists, so no bone is driven.
// Each records its call.
#include "game_physics/phys_pose.h"

#include "core/call_trace.h"

