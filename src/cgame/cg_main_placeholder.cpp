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

void CG_InitLocalEntities(int localClientNum)
{
    COM_TRACE_CALL();
}

void CScr_LoadStructs()
{
    COM_TRACE_CALL();
}

void CScr_LoadLevel()
{
    COM_TRACE_CALL();
}

void CScr_FreeScripts()
{
    COM_TRACE_CALL();
}

void CG_FreeClientDObjInfo(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_FreeEntityDObjInfo(int localClientNum)
{
    COM_TRACE_CALL();
}

void CG_ProcessClientNoteTracks(int localClientNum, int clientNum)
{
    COM_TRACE_CALL();
}

// A map restart shows nothing yet.
void CG_MapRestart(int localClientNum, int savepersist, bool loadsavegame) {}
