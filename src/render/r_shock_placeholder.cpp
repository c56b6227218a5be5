// The shock screen commands with the least behaviour until the renderer is built: nothing is copied or
// blended; the calls are recorded.
#include "core/call_trace.h"
#include "render/r_shock.h"

void R_AddCmdSaveScreen(int localClientNum)
{
    COM_TRACE_CALL_ARGS("%i", localClientNum);
}

void R_AddCmdSaveScreenSection(float x, float y, float w, float h, int localClientNum)
{
    COM_TRACE_CALL_ARGS("%g %g %g %g %i", x, y, w, h, localClientNum);
}

void R_AddCmdBlendSavedScreenShockBlurred(int blendTime, float x, float y, float w, float h,
                                          int localClientNum)
{
    COM_TRACE_CALL_ARGS("%i %g %g %g %g %i", blendTime, x, y, w, h, localClientNum);
}

void R_AddCmdBlendSavedScreenShockFlashed(float whiteFactor, float shotFactor, float x, float y, float w,
                                          float h)
{
    COM_TRACE_CALL_ARGS("%g %g %g %g %g %g", whiteFactor, shotFactor, x, y, w, h);
}
