// The feet with the least behaviour until foot placement is built: both at the pose origin, the effect
// facing straight up, as for an entity without a model; the calls are recorded.
#include "cgame/cg_foot.h"

#include "cgame/cg_local.h"
#include "core/call_trace.h"

void CG_GetFootPositionAndOrientation(int localClientNum, const centity_s* cent, bool isLeftFoot,
                                      float (*footMatrix)[3], float* footPos)
{
    COM_TRACE_CALL_ARGS("%d", isLeftFoot ? 1 : 0);
    static const float up[3][3] = {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            footMatrix[i][j] = up[i][j];
        footPos[i] = cent->pose.origin[i];
    }
}
