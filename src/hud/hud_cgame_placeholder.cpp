// The HUD's steps with the least behaviour until the HUD is built; each records its call.
#include "hud/hud_cgame.h"

#include "cgame/cg_dvar_services.h"
#include "core/call_trace.h"

void CG_ClearCompassPingData()
{
    COM_TRACE_CALL();
}

void CG_ParseAllObjectives(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_ParseAllMarkers(int localClientNum)
{
    COM_TRACE_CALL();
}

