// The renderer's local client and actor foliage notice with the least behaviour until the scene builder
// exists: local client 0 is always rendered, and the foliage notice records its call.
#include "render/r_pose.h"

#include "core/call_trace.h"

int R_GetLocalClientNum()
{
    return 0;
}
void R_FoliageNotifyAICharacterPosition(const float*)
{
    COM_TRACE_CALL();
}
