// Destructible poses and their articulated pieces with the least behaviour until they are built: none
// exists, so no bone is driven. Each records its call.
#include "game_physics/phys_pose.h"

#include "core/call_trace.h"

DestructiblePose* CG_GetDestructiblePose(int destructiblePose)
{
    COM_TRACE_CALL_ARGS("%d", destructiblePose);
    return nullptr;
}
void XDoll_DoControllers(int handle, int*, int)
{
    COM_TRACE_CALL_ARGS("%d", handle);
}
