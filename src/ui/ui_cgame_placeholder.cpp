// The menus' client-game entry point with the least behaviour until menus are built; it records its call.
#include "ui/ui_cgame.h"

#include "cgame/cg_dvar_services.h"
#include "core/call_trace.h"

void Campaign_RegisterDvars()
{
    COM_TRACE_CALL();
}
