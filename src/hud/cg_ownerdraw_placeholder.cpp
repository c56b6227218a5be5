// The owner draws of HUD pieces not built yet, with the least behaviour until they are: each draws nothing
// and records its call with the arguments that tell its cases apart.
#include "hud/cg_ownerdraw_drawers.h"

#include "core/call_trace.h"

void CG_DrawCenterString(int, const rectDef_s*, Font_s*, float, float*, int)
{
    COM_TRACE_CALL();
}

