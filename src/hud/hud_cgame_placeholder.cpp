// The HUD's steps with the least behaviour until the HUD is built; each records its call.
#include "hud/hud_cgame.h"

#include "cgame/cg_dvar_services.h"
#include "core/call_trace.h"

void CG_ClearOverheadFade()
{
    COM_TRACE_CALL();
}

void CG_ClearPlayerDetails()
{
    COM_TRACE_CALL();
}

void CG_ParseAllTargets(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_ClearHudGrenades()
{
    COM_TRACE_CALL();
}

void CG_HudElemRegisterDvars()
{
    COM_TRACE_CALL();
}
