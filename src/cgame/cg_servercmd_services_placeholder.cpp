// What server commands and config strings reach in the client game's later parts, with the least
// behaviour until they are built: nothing changes, the calls are recorded.
#include "cgame/cg_servercmd_services.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/q_shared.h"

bool CG_ClientScriptsRunning()
{
    return false;
}

