// The dynamic entities' and flames' client-game entry points with the least behaviour until they are
// built: no dynamic entity or flame exists; each records its call.
#include "effects/fx_cgame.h"

#include "cgame/cg_dvar_services.h"

#include "core/call_trace.h"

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

void CG_Flame_Render(int localClientNum)
{
    COM_TRACE_CALL();
}

void Flame_Generate_Verts(int localClientNum)
{
    COM_TRACE_CALL();
}
