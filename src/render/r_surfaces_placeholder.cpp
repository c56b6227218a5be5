// The light grid's debug display with the least behaviour until the light grid is built: it draws
// nothing, and its call is recorded, so that the scene's order can be checked.
#include "render/r_surfaces.h"

#include "core/call_trace.h"

void R_ShowWiiLightGrid(const float*)
{
    COM_TRACE_CALL();
}
