// The client game's later steps with the least behaviour until they are built; each records its call.
#include "cgame/cg_main_services.h"

#include "cgame/cg_main.h"

#include "cgame/cg_dvar_services.h"
#include "cgame/cg_local.h"
#include "client/client.h"
#include "core/call_trace.h"

cscr_data_t cg_scr_data;

void CG_ClearPredictionCollisionCache()
{
    COM_TRACE_CALL();
}


