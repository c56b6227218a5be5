// The renderer, menu and view-model steps of a map restart with the least behaviour until they are
// built; each records its call.
#include "cgame/cg_map_restart_services.h"

#include "core/call_trace.h"

void UI_CloseAllMenus(int localClientNum)
{
    COM_TRACE_CALL();
}
