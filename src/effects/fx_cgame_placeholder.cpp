// The effects' client-game entry points with the least behaviour until effects are built: no effect,
// dynamic entity or flame exists; each records its call.
#include "effects/fx_cgame.h"

#include "cgame/cg_dvar_services.h"
#include "core/call_trace.h"

void FX_BeginUpdate(int localClientNum)
{
    COM_TRACE_CALL();
}

void FX_RewindTo(int localClientNum, int time)
{
    COM_TRACE_CALL();
}

void FX_SetNextUpdateTime(int localClientNum, int time)
{
    COM_TRACE_CALL();
}

void FX_FillUpdateCmd(int localClientNum, FxCmd* cmd)
{
    COM_TRACE_CALL();
    cmd->localClientNum = localClientNum;
    cmd->time = 0;
}

void FX_SetNextUpdateCamera(int localClientNum, const refdef_s* refdef, float zfar)
{
    COM_TRACE_CALL();
}

void DynEntCl_InitEntities(int localClientNum)
{
    COM_TRACE_CALL();
}

void DynEntCl_Shutdown(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_Flame_Update_Source(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_Flame_Age_All_Objects(int serverTime)
{
    COM_TRACE_CALL();
}

void Flame_Init_DVars()
{
    COM_TRACE_CALL();
}

void DynEntCl_RegisterDvars()
{
    COM_TRACE_CALL();
}
