// The dynamic entities' client-game entry points with the least behaviour until they are built: no
// dynamic entity exists; each records its call.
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

void DynEntCl_RegisterDvars()
{
    COM_TRACE_CALL();
}
